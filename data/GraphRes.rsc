$ Texts of the graph windows, by number. Numbers below 30001 are asked
$ for in their short form: text 515 is entry 30515.
30001=The minimum must be less than the maximum
30002=The lower filter bound must not exceed the upper one
30003=The grid step must be greater than zero
30017=The variables were saved:
30018=No variable is selected
30019=Time
30021=A white colour is not seen on a white background. Use it?
30022=Histogram
30023=Current value
30024=Maximum
30025=Minimum
30515=Time
30516=Properties of the selected variables
30538=A white curve is not seen on a white background. Use this colour?
30539=abscissa
30540=Values of the variables
30541=Column
30542=abscissa
30544=There is nothing to copy
30045=Printing failed:
30046=The distance between the intervals and their width must be greater than zero
