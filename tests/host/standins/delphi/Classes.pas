unit Classes;

interface

type
{$M+}
  TPersistent = class
  end;
{$M-}

  TComponent = class(TPersistent)
  public
    constructor Create(AOwner: TComponent); virtual;
  end;

  TShiftStateFlag = (ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble);
  TShiftState = set of TShiftStateFlag;

  TNotifyEvent = procedure(Sender: TObject) of object;

implementation

constructor TComponent.Create(AOwner: TComponent);
begin
  inherited Create;
end;

end.
