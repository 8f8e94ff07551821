// The form reader: builds components from the text of a form file. Components are made
// by class name from the registry of component classes; properties are set through the
// published property tables (nested ones such as Font.Name through object properties,
// sets as [a, b], strings, integers and named constants, collections as <item ... end>);
// references to other components of the form are resolved once the whole file is read;
// events are bound to the root's published methods by name. An unknown class, property
// or method is an error naming it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "rtl/classes.h"
#include "rtl/resources.h"
#include "rtl/system.h"

// The classes a form file may name. The platform's own visual classes are always known;
// a package registers its classes when its unit initializes and unregisters them when it
// finalizes, so no class outlives its code.
PLATFORM_API void RegisterClass(TClass cls);
PLATFORM_API void UnRegisterClass(TClass cls) noexcept;
// Drops every registered class whose code lives in module.
PLATFORM_API void UnRegisterModuleClasses(HINSTANCE module) noexcept;
// The class of that name (ignoring letter case), or null.
PLATFORM_API TClass GetClass(std::string_view name) noexcept;
// The class of that name, or EClassNotFound "Class <name> not found".
PLATFORM_API TClass FindClass(std::string_view name);

// Named integer constants of an integer type (the colours of TColor): the value of ident,
// or false when it names none.
using TIdentToInt = bool (*)(std::string_view ident, std::int64_t& value);
PLATFORM_API void RegisterIntegerConsts(PTypeInfo type, TIdentToInt identToInt);

// Reads a form file's text into root: the file's top object must be of root's class (or
// an ancestor of it, for an inherited form); its name becomes root's name, made unique
// among root's owner's components by a suffix "_1", "_2", ... when it is taken. The
// components it creates are owned by root. On an error (EReadError, EClassNotFound,
// EPropertyError) the components created so far are freed again and the error says where
// it happened.
// Objects and collections nest at most kMaxFormNesting levels deep; a deeper file is an
// EReadError (it would otherwise exhaust the reader's stack).
PLATFORM_API void ReadComponentText(std::string_view text, TComponent* root);
inline constexpr int kMaxFormNesting = 256;

// Reads the form resource of cls (its name in upper case, RCDATA, in the class's module)
// into instance; false when the module has no such resource.
PLATFORM_API bool ReadComponentResource(TComponent* instance, TClass cls);
