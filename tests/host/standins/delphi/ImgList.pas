unit ImgList;

interface

uses
  Classes;

type
  TCustomImageList = class(TComponent)
  end;

  TImageList = class(TCustomImageList)
  end;

implementation

end.
