;; Hello from Nyquist. Press F5 (Run > Go) to run this script: what it prints
;; appears in the Output pane.
(print "Hello from Nyquist!")
(format t "1 + 2 = ~a~%" (+ 1 2))
