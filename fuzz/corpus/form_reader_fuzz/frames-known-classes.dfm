object Form1: TFuzzForm
  inline Bar: TToolBar
    object Button1: TToolButton
      Caption = 'in bar'
    end
    object ToolBar1: TToolBar
    end
  end
  object Button1: TToolButton
    Caption = 'on form'
  end
  object Menu1: TPopupMenu
    object Item1: TMenuItem
      Caption = 'Gr'#252'e '#9786
    end
  end
  object ListView1: TListView
    PopupMenu = Menu1
    Columns = <
      item
        Caption = 'caf'#233
      end
    >
  end
end
