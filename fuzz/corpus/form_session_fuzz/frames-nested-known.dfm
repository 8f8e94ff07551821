object Form1: TSessionForm
  object Panel1: TPanel
    inline Frame11: TFrame1 [0]
      inherited Panel1: TPanel
        Width = 40
        inherited ListView1: TListView
          Columns = <
            item
              Caption = 'Gr'#252'e'
            end>
          PopupMenu = Frame11.Menu1
        end
      end
      inherited Menu1: TPopupMenu
      end
    end
  end
  inline Frame12: TFrame1
    inherited ListView1: TListView
      PopupMenu = Menu1
    end
    inherited Menu1: TPopupMenu
    end
  end
  object ListView1: TListView
    Left = 4
  end
end
