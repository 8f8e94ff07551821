// The decoders of the image lists' binary data on arbitrary bytes. EReadError is their
// answer to bad data; anything else escaping, a crash, a leak or undefined behaviour is a
// finding, and so is data that decodes but whose pictures, encoded again in its layout, do
// not decode to the same pictures, or do not encode to the same bytes a second time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "imagelist_streams.h"
#include "rtl/sysutils.h"
#include "vcl/imglist.h"

namespace {

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "imagelist_stream_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  imagelist_streams::Pictures p;
  try {
    p = imagelist_streams::Decode(bytes);
  } catch (const EReadError&) {
    // The image list keeps what it cannot decode, unchanged.
    TImageList list;
    list.ReadStream(bytes);
    if (list.StreamError().empty() || list.WriteStream() != bytes || list.Count() != 0)
      Finding("undecodable data not kept as read");
    return 0;
  }
  for (const auto& image : p.Images)
    if (image.size() != static_cast<std::size_t>(p.Width) * static_cast<std::size_t>(p.Height))
      Finding("a picture of the wrong size");
  const std::string again = imagelist_streams::EncodeLike(bytes, p.Width, p.Height, p.Images);
  if (p.Images.empty()) {
    if (!again.empty()) Finding("no pictures encoded to data");
    return 0;
  }
  imagelist_streams::Pictures q = imagelist_streams::Decode(again);
  if (q.Kind != p.Kind || q.Width != p.Width || q.Height != p.Height || q.Images != p.Images)
    Finding("encoded pictures decode to others");
  if (imagelist_streams::EncodeLike(again, p.Width, p.Height, p.Images) != again)
    Finding("encoding the same pictures twice differs");
  // The image list gives the data back as read while untouched.
  TImageList list;
  list.ReadStream(bytes);
  if (!list.StreamError().empty() || list.WriteStream() != bytes) Finding("data not kept as read");
  return 0;
}
