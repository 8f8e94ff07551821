// The form reader on arbitrary text, read into a fresh root form. The platform's exceptions
// (EReadError, EClassNotFound, EPropertyError, ...) are its answer to bad input; anything
// else escaping, a crash, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rtl/sysutils.h"
#include "vcl/actnlist.h"
#include "vcl/comctrls.h"
#include "vcl/forms.h"
#include "vcl/imglist.h"
#include "vcl/streaming.h"

namespace {

// A root with the published fields and methods the project's own form names, so its form
// file reads through to the end and the binding of references and events is reached.
class TFuzzForm : public TForm {
  DECLARE_CLASS(TFuzzForm, TForm)

 public:
  TFuzzForm() : TForm(nullptr, CreateNew) {}
  void FormClose(TObject*, TCloseAction&) {}
  void Clicked(TObject*) {}
  void ListView1Change(TObject*, TListItem*, TItemChange) {}
  void ListView1KeyDown(TObject*, std::uint16_t&, TShiftState) {}
  void ListView1KeyPress(TObject*, char&) {}
  TListView* ListView1 = nullptr;
  TToolBar* ToolBar1 = nullptr;
  TImageList* ImageList1 = nullptr;
  TAction* ActionNewItem = nullptr;
};

const TPropInfo kFuzzFormProps[] = {
    Published<&TFuzzForm::ListView1, &TFuzzForm::ListView1>("ListView1"),
    Published<&TFuzzForm::ToolBar1, &TFuzzForm::ToolBar1>("ToolBar1"),
    Published<&TFuzzForm::ImageList1, &TFuzzForm::ImageList1>("ImageList1"),
    Published<&TFuzzForm::ActionNewItem, &TFuzzForm::ActionNewItem>("ActionNewItem"),
};
const TMethodEntry kFuzzFormMethods[] = {
    PublishedMethod<&TFuzzForm::FormClose>("FormClose"),
    PublishedMethod<&TFuzzForm::Clicked>("Clicked"),
    PublishedMethod<&TFuzzForm::Clicked>("ActionNewItemExecute"),
    PublishedMethod<&TFuzzForm::Clicked>("ListView1Resize"),
    PublishedMethod<&TFuzzForm::ListView1Change>("ListView1Change"),
    PublishedMethod<&TFuzzForm::ListView1KeyDown>("ListView1KeyDown"),
    PublishedMethod<&TFuzzForm::ListView1KeyPress>("ListView1KeyPress"),
};

}  // namespace

IMPLEMENT_CLASS_PROPS_METHODS(TFuzzForm, kFuzzFormProps, kFuzzFormMethods);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TFuzzForm* form = New<TFuzzForm>();
  try {
    ReadComponentText(text, form);
  } catch (const Exception&) {
    // The reader's answer to bad input; the form keeps nothing of it.
  }
  TObject::Free(form);
  return 0;
}
