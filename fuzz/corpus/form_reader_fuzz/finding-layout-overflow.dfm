object Form1: TForm
  Height = 2147483647
  object A: TToolBar
    Align = alTop
    Height = 2147483647
  end
  object B: TToolBar
    Align = alTop
    Height = 2147483647
  end
  object C: TToolBar
    Align = alBottom
    Height = 2147483647
  end
end
