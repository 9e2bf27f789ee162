(defun tone (hz) (osc (hz-to-step hz)))
