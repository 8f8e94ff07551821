#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/sysutils.h"
#include "streaming_internal.h"
#include "vcl/imglist.h"
#include "vcl/streaming.h"

// Binary data a class keeps beside its published properties, and the image lists' pictures,
// the one the platform registers itself.

using namespace form_streaming;

namespace {

struct TBinaryEntry {
  TClass Class;
  TBinaryProperty Prop;
};

// The image lists' pictures in the layout their form file holds them (see
// imagelist_streams.h): kept as read until they change, then written in that layout, a
// list that read none in the platform's own "ILS1" strip.
std::string WriteImageStream(TObject* instance) {
  return static_cast<TCustomImageList*>(instance)->WriteStream();
}

void ReadImageStream(TObject* instance, std::string_view bytes) {
  static_cast<TCustomImageList*>(instance)->ReadStream(bytes);
}

std::vector<TBinaryEntry>& BinaryProperties() {
  static std::vector<TBinaryEntry> list{
      {ClassOf<TCustomImageList>(), {"Bitmap", &WriteImageStream, &ReadImageStream, "ImageData"}},
  };
  return list;
}

}  // namespace

namespace form_streaming {

std::vector<const TBinaryProperty*> BinaryPropertiesOf(TClass cls) {
  std::vector<const TBinaryProperty*> out;
  std::lock_guard lock(gClassLock);
  for (const TBinaryEntry& e : BinaryProperties())
    if (cls->InheritsFrom(e.Class)) out.push_back(&e.Prop);
  return out;
}

void DropModuleBinaries(HINSTANCE module) noexcept {
  auto& binaries = BinaryProperties();
  binaries.erase(std::remove_if(binaries.begin(), binaries.end(),
                                [&](const TBinaryEntry& e) { return e.Class->Module == module; }),
                 binaries.end());
}

}  // namespace form_streaming

void RegisterBinaryProperty(TClass cls, const TBinaryProperty& prop) {
  if (!cls || !prop.Name) return;
  std::lock_guard lock(gClassLock);
  StreamingChanged();
  BinaryProperties().push_back({cls, prop});
}
