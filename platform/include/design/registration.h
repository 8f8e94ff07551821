// The registration routines a package calls from its Register procedure to put
// components on the palette, register custom modules and property categories, and the
// IDE's resource strings. The host installs the hooks that keep the registrations;
// without them the calls do nothing.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/classes.h"
#include "rtl/system.h"

// The designer's module for forms of a registered class; the base class adds nothing.
class PLATFORM_API TCustomModule : public TObject {
  DECLARE_CLASS(TCustomModule, TObject)

 public:
  TCustomModule() = default;
  ~TCustomModule() override;
};
using TCustomModuleClass = TClassRef<TCustomModule>;

// Puts the classes on the palette page, in order. Every class must be a TComponent
// descendant; otherwise EComponentError names it and nothing of the call is registered.
PLATFORM_API void RegisterComponents(const std::string& page,
                                     std::initializer_list<TClass> classes);

// Forms whose class is componentBaseClass or a descendant are designed with moduleClass.
PLATFORM_API void RegisterCustomModule(TClass componentBaseClass, TCustomModuleClass moduleClass);

// Lists the properties of componentClass (and descendants; null: any class) whose names
// match one of the filters under the category; "*" in a filter stands for any run of
// characters.
PLATFORM_API void RegisterPropertiesInCategory(const std::string& category, TClass componentClass,
                                               std::initializer_list<std::string_view> filters);
PLATFORM_API void RegisterPropertiesInCategory(const std::string& category, TClass componentClass,
                                               const std::vector<std::string>& filters);

struct TDesignRegistrationHooks {
  std::function<void(const std::string& page, const std::vector<TClass>& classes)> Components;
  std::function<void(TClass componentBaseClass, TCustomModuleClass moduleClass)> CustomModule;
  std::function<void(const std::string& category, TClass componentClass,
                     const std::vector<std::string>& filters)>
      PropertiesInCategory;
};
// Installs the host's hooks; returns the previous ones.
PLATFORM_API TDesignRegistrationHooks SetDesignRegistrationHooks(TDesignRegistrationHooks hooks);

// ---------------------------------------------------------------------------------------
// Resource strings of the IDE: identified by name, their text comes from the IDE's
// resources in its current language.

struct TResStringRec {
  const char* Identifier;
  const char* Text;  // the text of the platform's own (English) resources
};

extern PLATFORM_API const TResStringRec sInputCategoryName;

// The resource string's text in the IDE's language (the host's hook), or its built-in
// English text when the IDE has no other.
PLATFORM_API std::string LoadResString(const TResStringRec* rec);

using TResourceStringHook = std::function<std::optional<std::string>(std::string_view identifier)>;
PLATFORM_API TResourceStringHook SetResourceStringHook(TResourceStringHook hook);
