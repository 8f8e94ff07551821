// The form files of a design session on arbitrary text: read leniently (unknown classes,
// properties and values kept), then written. Besides a crash, a leak, undefined behaviour
// or an exception that is not the platform's, a finding is a lost value: what the writer
// wrote must read again, and a save of that must give the very same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vcl/comctrls.h"
#include "vcl/forms.h"
#include "vcl/streaming.h"

namespace {

class TSessionForm : public TForm {
  DECLARE_CLASS(TSessionForm, TForm)

 public:
  TSessionForm() : TForm(nullptr, CreateNew) {}
  void FormClose(TObject*, TCloseAction&) {}
  void Clicked(TObject*) {}
  TListView* ListView1 = nullptr;
};

const TMethodEntry kSessionFormMethods[] = {
    PublishedMethod<&TSessionForm::FormClose>("FormClose"),
    PublishedMethod<&TSessionForm::Clicked>("Clicked"),
};
const TPropInfo kSessionFormProps[] = {
    Published<&TSessionForm::ListView1, &TSessionForm::ListView1>("ListView1"),
};

}  // namespace

IMPLEMENT_CLASS_PROPS_METHODS(TSessionForm, kSessionFormProps, kSessionFormMethods);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TReadOptions session;
  session.KeepUnknown = true;
  std::string saved;
  TSessionForm* form = New<TSessionForm>();
  TFormDocument doc;
  try {
    ReadComponentText(text, form, session, doc);
    saved = WriteComponentText(form, doc);
  } catch (const Exception&) {
    TObject::Free(form);
    return 0;  // the reader's answer to bad input
  }
  TObject::Free(form);

  TSessionForm* again = New<TSessionForm>();
  TFormDocument againDoc;
  std::string resaved;
  try {
    ReadComponentText(saved, again, session, againDoc);
    resaved = WriteComponentText(again, againDoc);
  } catch (const Exception&) {
    std::abort();  // the writer wrote what its reader refuses
  }
  TObject::Free(again);
  if (resaved != saved) std::abort();  // a second save changed the file
  return 0;
}
