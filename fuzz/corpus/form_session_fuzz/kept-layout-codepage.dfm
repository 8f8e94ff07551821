object Form1: TSessionForm
  Caption = 'café'
  object ListView1: TListView
    Columns = <  
      item 
        Caption = 'Namé'
      end  
      item
        Width = 60
      end
    >
  end
  inherited Label1: TLabel[0]
  end
end
