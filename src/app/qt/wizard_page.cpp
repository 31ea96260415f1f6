// The page base.
#include "app/qt/wizard_page.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPainter>

#include "app/qt/pictures.h"
#include "app/qt/wizard_frame.h"

namespace vela {

WizardPageWidget::WizardPageWidget(WizardFrame* frame, int step, bool shows_logo)
    : QWidget(nullptr), frame_(frame), step_(step), shows_logo_(shows_logo) {}

SurveyState& WizardPageWidget::state() const { return frame_->state(); }

void WizardPageWidget::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!shows_logo_) return;
  QPainter p(this);
  p.drawPixmap(13, 12, VelaPicture(kPictureLogo));
}

void PostToGuiThread(std::function<void()> fn) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

}  // namespace vela
