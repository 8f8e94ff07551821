object Form1: TForm
  Caption = 'Stand-ins'
  object Thing1: TThing
    Left = 8
    Width = 1
    Caption = 'Hello'#9'there'
    Ratio = 1.5
    Align = alTop
    Options = [a, b]
    Lines.Strings = (
      'x'
      'y')
    Items = <
      item
        Text = 'i0'
      end
      item
        Text = 'z'
      end>
    Data = {
      00FF}
    Top = 9
    object Thing2: TThing
      Width = 3.5
    end
  end
end
