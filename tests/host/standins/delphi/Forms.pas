unit Forms;

interface

uses
  Controls;

type
  TCustomForm = class(TWinControl)
  end;

  TForm = class(TCustomForm)
  end;

implementation

end.
