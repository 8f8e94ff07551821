/*
 * Supplies the base of the object model: exceptions, metaclasses, reference counting and
 * conversion between 8-bit and 16-bit text. Creation through a metaclass runs the class's factory
 * and then AfterConstruction, which for counted objects adjusts the reference count. From then on
 * _AddRef and _Release decide how long such an object lives.
 */
#include "rtl/system.h"

#include <cstdio>

#include "rtl/resources.h"

std::string GUIDToString(const TGUID& g) {
  // The text takes 38 characters and the terminator one more, so 40 bytes hold it.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2,
                g.D3, g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
  return buf;
}

Exception::Exception(std::string message) : FMessage(std::move(message)) {}
Exception::~Exception() = default;
const char* Exception::what() const noexcept {
  return FMessage.c_str();
}

EAbort::~EAbort() = default;
EConvertError::~EConvertError() = default;
EIntfCastError::~EIntfCastError() = default;
EAbstractError::~EAbstractError() = default;
EListError::~EListError() = default;
EInvalidOperation::~EInvalidOperation() = default;
EInvalidCast::~EInvalidCast() = default;
EComponentError::~EComponentError() = default;
EPropertyError::~EPropertyError() = default;
EResNotFound::~EResNotFound() = default;
EFilerError::~EFilerError() = default;
EReadError::~EReadError() = default;
EClassNotFound::~EClassNotFound() = default;
EPackageError::~EPackageError() = default;

void RaiseIntfCastError(const TGUID& iid) {
  throw EIntfCastError("Interface not supported: " + GUIDToString(iid));
}

// Both classes must be non-null, since their names go into the message.
void RaiseInvalidClassRef(TClass got, TClass expected) {
  throw EInvalidCast(std::string("Invalid class typecast: ") + got->Name + " is not a " +
                     expected->Name);
}

// --- metaclasses -----------------------------------------------------------------------

constinit const TMetaClass TObject::Meta{ClassTypeInfo("TObject", &TObject::Meta), "TObject",
                                         nullptr, &ConstructInstance<TObject>, &ModuleResources};

// A class counts as inheriting from itself, and a null argument gives false.
bool TMetaClass::InheritsFrom(const TMetaClass* c) const noexcept {
  for (const TMetaClass* m = this; m; m = m->Parent)
    if (m == c) return true;
  return false;
}

TObject* TMetaClass::Create() const {
  // A missing factory and a factory that returns null are treated alike, as an abstract class.
  TObject* obj = Factory ? Factory() : nullptr;
  if (!obj)
    throw EAbstractError(std::string("Cannot create an instance of abstract class ") + Name);
  CompleteConstruction(obj);
  return obj;
}

// Takes charge of the object on failure: when AfterConstruction throws, the object is deleted here
// and the caller must not touch it again.
void CompleteConstruction(TObject* obj) {
  try {
    obj->AfterConstruction();
  } catch (...) {
    delete obj;
    throw;
  }
}

// This is the end of the lookup chain: overrides pass on what they don't recognize, and the result
// pointer is cleared.
bool TObject::GetInterface(const TGUID&, void** obj) {
  *obj = nullptr;
  return false;
}

// --- reference counting ----------------------------------------------------------------

IMPLEMENT_CLASS(TInterfacedObject);

TInterfacedObject::~TInterfacedObject() = default;

HRESULT TInterfacedObject::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

std::int32_t TInterfacedObject::_AddRef() {
  return ++FRefCount;
}

std::int32_t TInterfacedObject::_Release() {
  // The count is kept in a local because the field is gone after delete this.
  const std::int32_t count = --FRefCount;
  if (count == 0) {
    BeforeDestruction();
    delete this;
  }
  return count;
}

bool TInterfacedObject::GetInterface(const TGUID& iid, void** obj) {
  if (iid == IInterface::IID) {
    *obj = static_cast<IInterface*>(this);
    // The caller receives a reference of its own and must release it.
    _AddRef();
    return true;
  }
  return TObject::GetInterface(iid, obj);
}

void TInterfacedObject::AfterConstruction() {
  // Lowers the count directly instead of through _Release, so reaching zero here doesn't destroy
  // the new object.
  --FRefCount;
}

// --- strings ---------------------------------------------------------------------------

// One code unit a byte, sized once and filled in one loop the compiler can widen.
std::string WideToAnsi(std::u16string_view text) {
  std::string out(text.size(), '\0');
  char* to = out.data();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Code 0xE9 becomes the byte E9, while 0x20AC becomes '?'. A surrogate pair yields two
    // question marks, as the length is kept.
    to[i] = c < 256 ? static_cast<char>(c) : '?';
  }
  return out;
}

// The step through unsigned char prevents sign extension: where char is signed, byte E9 would
// otherwise widen to 0xFFE9 instead of 0x00E9.
std::u16string AnsiToWide(std::string_view text) {
  std::u16string out(text.size(), u'\0');
  char16_t* to = out.data();
  for (std::size_t i = 0; i < text.size(); ++i)
    to[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
  return out;
}
