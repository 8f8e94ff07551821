/*
 * Holds an image list's pictures as vectors of 32-bit pixels and moves them between hex text,
 * binary streams and a canvas. FRevision ties the parts together: changes raise it, and
 * WriteStream compares it with the revision noted by ReadStream to decide whether the bytes read
 * can be returned unchanged. A stream that cannot be decoded puts the list in a locked state, with
 * FStreamError set and its bytes kept, in which changes to the pictures throw until Clear or a
 * successful ReadStream.
 */
#include "vcl/imglist.h"

#include <charconv>

#include "imagelist_streams.h"
#include "rtl/sysutils.h"

namespace {
// SetImageData measures its text by the current Width and Height, and a later change of size drops
// the pictures, so both sizes have to be set before the data.
constinit const TPropInfo kImageListProps[] = {
    Published<&TImageList::Height, &TImageList::SetHeight>("Height"),
    Published<&TImageList::Width, &TImageList::SetWidth>("Width"),
    Published<&TImageList::ImageData, &TImageList::SetImageData>("ImageData"),
};
}  // namespace

IMPLEMENT_CLASS(TCustomImageList);
IMPLEMENT_CLASS_PROPS(TImageList, kImageListProps);

TCustomImageList::~TCustomImageList() = default;
TImageList::~TImageList() = default;

// Must be called before FImages is touched: it throws while undecoded data is kept, and otherwise
// raises the revision so that WriteStream encodes anew.
void TCustomImageList::Changing() {
  if (!FStreamError.empty())
    throw EInvalidOperation("Cannot change the pictures of " +
                            (Name().empty() ? std::string("an image list") : Name()) +
                            ": its data is kept as read (" + FStreamError + ")");
  ++FRevision;
}

// A new size drops the pictures, as their pixel counts no longer fit it. Setting the present size
// again changes nothing.
void TCustomImageList::SetWidth(int width) {
  if (width < 1) throw EInvalidOperation("Invalid image size: width " + IntToStr(width));
  if (width == FWidth) return;
  // A form file may give the size after data that could not be decoded: it is kept.
  if (!FStreamError.empty() && ComponentState().Contains(csLoading)) {
    // The revision is left alone on purpose here: raising it would make WriteStream encode an
    // empty list in place of the kept bytes.
    FWidth = width;
    return;
  }
  Changing();
  FWidth = width;
  FImages.clear();
}

void TCustomImageList::SetHeight(int height) {
  if (height < 1) throw EInvalidOperation("Invalid image size: height " + IntToStr(height));
  if (height == FHeight) return;
  if (!FStreamError.empty() && ComponentState().Contains(csLoading)) {
    FHeight = height;
    return;
  }
  Changing();
  FHeight = height;
  FImages.clear();
}

int TCustomImageList::Add(std::span<const std::uint32_t> pixels) {
  const std::size_t expected = static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight);
  if (pixels.size() != expected)
    throw EInvalidOperation("Invalid image: " + IntToStr(static_cast<std::int64_t>(pixels.size())) +
                            " pixels given, " + IntToStr(static_cast<std::int64_t>(expected)) +
                            " expected");
  // Comes after the size check, so a refused picture does not count as a change.
  Changing();
  FImages.emplace_back(pixels.begin(), pixels.end());
  return Count() - 1;
}

int TCustomImageList::AddFilled(std::uint32_t argb) {
  std::vector<std::uint32_t> pixels(
      static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight), argb);
  return Add(pixels);
}

// The pictures behind the deleted one move down by one index.
void TCustomImageList::Delete(int index) {
  if (index < 0 || index >= Count())
    throw EInvalidOperation("Image index out of range: " + IntToStr(index));
  Changing();
  FImages.erase(FImages.begin() + index);
}

const std::vector<std::uint32_t>& TCustomImageList::Image(int index) const {
  if (index < 0 || index >= Count())
    throw EInvalidOperation("Image index out of range: " + IntToStr(index));
  return FImages[static_cast<std::size_t>(index)];
}

// Does not go through Changing, so it also works on undecoded data and ends that state. As the old
// stream is forgotten too, pictures added later are written in the "ILS1" layout.
void TCustomImageList::Clear() noexcept {
  FStreamError.clear();
  FStream.clear();
  ++FRevision;
  FImages.clear();
}

std::string TCustomImageList::ImageData() const {
  if (!FStreamError.empty()) return "(kept as read) " + FStreamError;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const auto& image : FImages) {
    for (std::uint32_t px : image) {
      // Eight digits a pixel, highest first, so 0x80112233 gives "80112233", the form SetImageData
      // reads.
      for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kDigits[(px >> shift) & 0xF]);
    }
  }
  return out;
}

void TCustomImageList::SetImageData(const std::string& data) {
  if (!FStreamError.empty()) Changing();  // refused before the text is looked at
  const std::size_t perImage =
      static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight) * 8;
  // A 16x16 picture takes 16 * 16 * 8 = 2048 digits. Empty text passes and leaves the list without
  // pictures.
  if (data.size() % perImage != 0)
    throw EReadError("Invalid image data: " + IntToStr(static_cast<std::int64_t>(data.size())) +
                     " hex digits is not a whole number of " + IntToStr(FWidth) + "x" +
                     IntToStr(FHeight) + " images");
  std::vector<std::vector<std::uint32_t>> images(data.size() / perImage);
  const char* p = data.data();
  for (auto& image : images) {
    image.resize(perImage / 8);
    for (auto& px : image) {
      // Checking end as well as ec matters: for "12G45678" from_chars succeeds but stops after two
      // digits.
      auto [end, ec] = std::from_chars(p, p + 8, px, 16);
      if (ec != std::errc() || end != p + 8)
        throw EReadError("Invalid image data: not hex at offset " +
                         IntToStr(static_cast<std::int64_t>(p - data.data())));
      p += 8;
    }
  }
  // The text has been parsed into a local vector by now, so an error above leaves the old pictures
  // in place.
  Changing();
  FImages = std::move(images);
}

// Does not pass a decoding error on: the message goes to FStreamError, the pictures are emptied
// and the size stays as it was.
void TCustomImageList::ReadStream(std::string_view bytes) {
  try {
    imagelist_streams::Pictures p = imagelist_streams::Decode(bytes);
    FStreamError.clear();
    FWidth = p.Width;
    FHeight = p.Height;
    FImages = std::move(p.Images);
  } catch (const EReadError& e) {
    FStreamError = e.Message();
    FImages.clear();
  }
  FStream.assign(bytes);
  // Noting the revision along with the bytes lets WriteStream return them unchanged until the next
  // change.
  FStreamRevision = ++FRevision;
}

std::string TCustomImageList::WriteStream() const {
  if (!FStream.empty() && FRevision == FStreamRevision) return FStream;
  // After a change the old bytes still serve as the pattern for the layout and header.
  return imagelist_streams::EncodeLike(FStream, FWidth, FHeight, FImages);
}

void TCustomImageList::DrawOverlay(TCanvas* canvas, int x, int y, int index, int overlay,
                                   bool enabled) {
  // Unlike Image, drawing quietly ignores a bad index. DoDraw uses the canvas unchecked and relies
  // on this test.
  if (!canvas || index < 0 || index >= Count()) return;
  DoDraw(index, canvas, x, y, overlay, enabled);
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) {
  DrawOverlay(canvas, x, y, index, 0, enabled);
}

void TCustomImageList::DoDraw(int index, TCanvas* canvas, int x, int y, int overlay, bool enabled) {
  canvas->DrawImage(this, x, y, FWidth, FHeight, index, overlay, enabled);
}
