// The detection page's hand-drawn progress bar: a white area with a vertical
// gradient from white to green while detecting and to blue while finishing,
// advanced one step every 20 ms (round and round while the length of the work
// is unknown), full once the results are out.
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace vela {

class DetectionBar : public QWidget {
  Q_OBJECT
 public:
  enum class Phase { kDetecting, kFinishing, kFinished };

  explicit DetectionBar(QWidget* parent = nullptr);

  // Detecting: 0..500 again and again. Finishing: 0..MAXIMUM again and again
  // (nothing moves when it is 0). Finished: 500 of 500, the steps end.
  void SetPhase(Phase phase, int maximum = 500);
  void Start();

  Phase phase() const { return phase_; }
  int position() const { return position_; }
  int maximum() const { return maximum_; }
  // The colour at the bottom of the gradient in the current phase.
  QColor EndColour() const;
  // Width in pixels of the filled part for the current position.
  int FilledWidth() const;
  // One 20 ms step (public for tests).
  void Step();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer steps_;
  Phase phase_ = Phase::kDetecting;
  int position_ = 1;
  int maximum_ = 500;
};

}  // namespace vela
