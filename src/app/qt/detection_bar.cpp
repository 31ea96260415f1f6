// DetectionBar: position, phase and the gradient painting.
#include "app/qt/detection_bar.h"

#include <QLinearGradient>
#include <QPainter>

namespace vela {

namespace {
constexpr int kStepMs = 20;
constexpr int kDetectingSteps = 500;
}  // namespace

DetectionBar::DetectionBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(18);
  setMinimumWidth(233);
  connect(&steps_, &QTimer::timeout, this, [this] { Step(); });
}

void DetectionBar::Start() { steps_.start(kStepMs); }

void DetectionBar::SetPhase(Phase phase, int maximum) {
  phase_ = phase;
  position_ = 0;
  maximum_ = phase == Phase::kDetecting ? kDetectingSteps : maximum;
  if (phase == Phase::kFinished) {
    maximum_ = kDetectingSteps;
    position_ = kDetectingSteps;
    steps_.stop();
  }
  update();
}

void DetectionBar::Step() {
  switch (phase_) {
    case Phase::kDetecting:
      position_ = position_ >= maximum_ ? 0 : position_ + 1;
      break;
    case Phase::kFinishing:
      if (maximum_ <= 0) return;
      position_ = position_ >= maximum_ ? 0 : position_ + 1;
      break;
    case Phase::kFinished:
      return;
  }
  update();
}

QColor DetectionBar::EndColour() const {
  return phase_ == Phase::kDetecting ? QColor(0x22, 0xFF, 0x22) : QColor(0x00, 0x77, 0xFF);
}

int DetectionBar::FilledWidth() const {
  if (maximum_ <= 0) return 0;
  const int w = position_ * width() / maximum_ - 2;
  return w > 0 ? w : 0;
}

void DetectionBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  p.setPen(QColor(160, 160, 160));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  const int h = height() - 2;
  const int w = FilledWidth();
  if (w <= 0 || h <= 0) return;
  const QRect bar(1, 1, w, h);
  p.fillRect(bar, Qt::white);
  QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
  gradient.setColorAt(0, Qt::white);
  gradient.setColorAt(1, EndColour());
  p.fillRect(bar, gradient);
}

}  // namespace vela
