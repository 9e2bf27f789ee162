;; Seeing what a sound holds: S-PLOT draws it in Kettova's Plot window, which
;; opens on the run's first plot without taking the keyboard from the script.
;; Every plot of the run is listed there, newest first; move the mouse over a
;; plot (or use the arrow keys in it) to read the time and value of a point.
;;
;; (s-plot SOUND [SECONDS [POINTS]]) plots the first SECONDS (default 2) of the
;; sound as at most POINTS points (default 1000).
(abs-env
  (let ((envelope (pwl 0.05 1.0 0.3 0.6 0.8 0.6 1.0)))
    ;; The envelope alone: a second of it.
    (s-plot envelope 1.0)
    ;; The first 20 milliseconds of a tone shaped by it: the attack.
    (s-plot (mult envelope (osc 60 1.0)) 0.02)
    (format t "Two plots: the envelope, then the tone's first 20 ms~%")
    (mult envelope (osc 60 1.0))))
