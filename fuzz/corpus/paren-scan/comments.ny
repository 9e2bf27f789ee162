;nyquist plug-in
;version 4
(setf x "a (b" ) ; comment )
#| block #| nested |# ) |#
(print x)
