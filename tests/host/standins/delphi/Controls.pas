unit Controls;

interface

uses
  Classes;

type
  TControl = class(TComponent)
  end;

  TWinControl = class(TControl)
  end;

  TKeyEvent = procedure(Sender: TObject; var Key: Word; Shift: TShiftState) of object;

implementation

end.
