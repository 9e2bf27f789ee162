;; A processor: this script changes the project's audio. Import a sound first
;; (File > Import Audio... in the project window, e.g. examples/test-sound.wav,
;; or start sonavel with --audio FILE), then press F5 (Run > Go).
;;
;; *TRACK* is the project's audio: a SOUND for mono, an array of two sounds for
;; stereo. LEN is its length in samples. As in the host's process effects,
;; time 0 to 1 spans the whole clip, so the envelope below fits any length.
(format t "The clip is ~a samples long (~a s at ~a Hz).~%"
        len (/ len *sound-srate*) *sound-srate*)

;; The envelope: in from silence over the first tenth, full level, then out
;; over the last tenth. PWL takes pairs of (time level) and ends at 0.
(setf envelope (pwl 0.1 1.0 0.9 1.0 1.0))

;; MULT scales each channel of a stereo *TRACK* by the envelope (and the one
;; sound of a mono one). The sound the script returns replaces the clip;
;; Edit > Undo in the project window brings the old one back.
(mult *track* envelope)
