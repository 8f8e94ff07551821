/*
 * Passes design-time registrations on to hooks that the host installs, and looks up resource texts
 * through another hook. Nothing is stored here besides the hooks, so they must be installed before
 * packages register; earlier calls have no effect beyond their checks.
 */
#include "design/registration.h"

IMPLEMENT_CLASS(TCustomModule);

TCustomModule::~TCustomModule() = default;

namespace {
TDesignRegistrationHooks gHooks;
TResourceStringHook gResourceStrings;
}  // namespace

TDesignRegistrationHooks SetDesignRegistrationHooks(TDesignRegistrationHooks hooks) {
  return std::exchange(gHooks, std::move(hooks));
}

void RegisterComponents(const std::string& page, std::initializer_list<TClass> classes) {
  // The whole list is checked before the hook sees it, so one class that is no component keeps the
  // others from being registered too.
  std::vector<TClass> list;
  for (TClass c : classes) {
    if (!c || !c->InheritsFrom(ClassOf<TComponent>()))
      throw EComponentError(std::string("Cannot register ") + (c ? c->Name : "nil") +
                            " on the palette: it is not a component class");
    list.push_back(c);
  }
  if (gHooks.Components) gHooks.Components(page, list);
}

void RegisterCustomModule(TClass componentBaseClass, TCustomModuleClass moduleClass) {
  if (gHooks.CustomModule) gHooks.CustomModule(componentBaseClass, moduleClass);
}

void RegisterPropertiesInCategory(const std::string& category, TClass componentClass,
                                  const std::vector<std::string>& filters) {
  if (gHooks.PropertiesInCategory) gHooks.PropertiesInCategory(category, componentClass, filters);
}

void RegisterPropertiesInCategory(const std::string& category, TClass componentClass,
                                  std::initializer_list<std::string_view> filters) {
  // Copies the views into strings and uses the other overload, so the hook has one form to handle.
  RegisterPropertiesInCategory(category, componentClass,
                               std::vector<std::string>(filters.begin(), filters.end()));
}

constinit const TResStringRec sInputCategoryName{"sInputCategoryName", "Input"};

TResourceStringHook SetResourceStringHook(TResourceStringHook hook) {
  return std::exchange(gResourceStrings, std::move(hook));
}

// A text from the hook wins; without a hook, or when it has none for the identifier, the built-in
// text is used. Null gives an empty string.
std::string LoadResString(const TResStringRec* rec) {
  if (!rec) return {};
  if (gResourceStrings)
    if (auto text = gResourceStrings(rec->Identifier)) return *text;
  return rec->Text;
}
