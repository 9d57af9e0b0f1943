// The only object of a layer's link check of its own: the layer's archive, linked whole,
// brings everything else.
