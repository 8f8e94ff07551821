// The platform's units. Their bodies are empty: the IDE (the host) owns the application
// object and the services, which exist before any package loads.
#include "rtl/packages.h"

namespace {
// These objects are shared by every table built from PlatformUnits(), so their use counts span
// packages: with two packages loaded each stands at 2. With null bodies, Initialize and Finalize
// only count and call the trace hook.
constinit TUnit System{"System", nullptr, nullptr};
constinit TUnit SysUtils{"SysUtils", nullptr, nullptr};
constinit TUnit Classes{"Classes", nullptr, nullptr};
constinit TUnit TypInfo{"TypInfo", nullptr, nullptr};
constinit TUnit Windows{"Windows", nullptr, nullptr};
constinit TUnit Graphics{"Graphics", nullptr, nullptr};
constinit TUnit Controls{"Controls", nullptr, nullptr};
constinit TUnit Forms{"Forms", nullptr, nullptr};
constinit TUnit ImgList{"ImgList", nullptr, nullptr};
constinit TUnit ComCtrls{"ComCtrls", nullptr, nullptr};
constinit TUnit ActnList{"ActnList", nullptr, nullptr};
constinit TUnit Menus{"Menus", nullptr, nullptr};
constinit TUnit ToolsAPI{"ToolsAPI", nullptr, nullptr};
constinit TUnit DesignIntf{"DesignIntf", nullptr, nullptr};
constinit TUnit DesignEditors{"DesignEditors", nullptr, nullptr};
constinit TUnit DesignWindows{"DesignWindows", nullptr, nullptr};
constinit TUnit VCLEditors{"VCLEditors", nullptr, nullptr};

// The order matters: ComposeUnitTable takes the first entry as System and places the package's own
// unit right after it. The rest follow in this order when initialized and in reverse when
// finalized.
TUnit* const kUnits[] = {&System,        &SysUtils,  &Classes,  &TypInfo,    &Windows,
                         &Graphics,      &Controls,  &Forms,    &ImgList,    &ComCtrls,
                         &ActnList,      &Menus,     &ToolsAPI, &DesignIntf, &DesignEditors,
                         &DesignWindows, &VCLEditors};
}  // namespace

// The span views a static array, so callers may keep it.
std::span<TUnit* const> PlatformUnits() {
  return kUnits;
}
