object Form1: TForm1
  Caption = 'A'
  object Panel1: TPanel
    Width = 10
    object Frame11: TFrame1
      Width = 20
    end
  end
  inline Frame21: TFrame2
    Left = 5
    inherited Panel1: TPanel
      Width = 30
    end
  end
  object Label1: TLabel
    Caption = 'on form'
  end
end
