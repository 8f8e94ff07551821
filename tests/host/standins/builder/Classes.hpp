// What the generated form units name of the platform's Classes unit. The words the
// C++Builder compiler adds (__fastcall, __published, PACKAGE) are defined away by the test.
#pragma once

class TObject {
 public:
  virtual ~TObject() {}
};

class TPersistent : public TObject {};

class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* Owner) : FOwner(Owner) {}

 private:
  TComponent* FOwner;
};

enum TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
typedef unsigned short TShiftState;  // a set of TShiftStateFlag
typedef unsigned short WORD;

typedef void (TObject::*TNotifyEvent)(TObject* Sender);
