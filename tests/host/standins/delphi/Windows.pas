unit Windows;

// Named by the uses clause of a generated form unit; it declares nothing the unit uses.

interface

implementation

end.
