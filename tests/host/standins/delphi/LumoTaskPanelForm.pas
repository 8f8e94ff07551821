unit LumoTaskPanelForm;

interface

uses
  Forms;

type
  TLumoTaskPanelForm = class(TForm)
  end;

implementation

end.
