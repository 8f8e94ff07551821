unit LumoListview;

interface

uses
  Controls;

type
  TLumoListview = class(TWinControl)
  end;

  TLumoTaskBand = class(TWinControl)
  end;

implementation

end.
