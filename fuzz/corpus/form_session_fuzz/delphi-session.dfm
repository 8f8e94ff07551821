object Form1: TForm1
  Left = $10
  Top = 0
  Caption = 'Caf'#233' '#$263A +
    ' and more'
  ClientHeight = 300
  Font.Style = [fsBold]
  OnCreate = FormCreate
  object Panel1: TPanel
    Left = 8
    Caption = 'Panel'#13#10'two'
    Anchors = [akLeft, akTop]
    object List1: TListView
      Align = alClient
      Columns = <
        item
          Caption = 'Namé'
          Width = 100
          Tag = 3
        end
        item
          Width = 60
        end>
      ViewStyle = vsReport
      GridLines = True
      PopupMenu = Menu9
      OnChange = List1Change
    end
  end
  object Grid1: TAdvStringGrid
    ColWidths = (
      64
      120)
    Cells = <>
    Columns = <
      item
        Header = 'A'
        Font.Name = 'Segoe UI'
      end>
    Picture.Data = {
      0A0B0C0D}
    Ratio = 1.5E+02
  end
  inherited Label1: TLabel [0]
    Caption = 'Hi'
  end
  inline Frame11: TFrame1
    TabOrder = 2
    inherited Button2: TButton
      Caption = 'Frame button'
    end
  end
  object Thing1: TSampleThing
    Count = 00012
    Options = [soThree,soOne]
    Items = <>
    OnClick = Clicked
    Blob = {
      CAFE}
  end
end
