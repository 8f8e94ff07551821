object Editor: TForm
  Width = 300
  Height = 200
  Caption = 'It''s a '#65'B' +
    'C'
  Color = clWindow
  Font.Name = 'Tahoma'
  Font.Height = -13
  Font.Style = [fsBold, fsItalic]
  OnClose = FormClose
  object ToolBar1: TToolBar
    Images = ImageList1
    object Button: TToolButton
      Left = 5
      Style = tbsSeparator
      OnClick = Clicked
    end
  end
  object ListView1: TListView
    Align = alClient
    ViewStyle = vsReport
    MultiSelect = True
    Columns = <
      item
        Caption = 'One'
        Width = 40
      end
      item
        Width = 60
      end>
    OnChange = ListView1Change
    OnKeyDown = ListView1KeyDown
  end
  object ImageList1: TImageList
    Width = 2
    Height = 1
    ImageData = 'FF000000FFFFFFFF'
  end
end
