// The page base.
#include "app/qt/wizard_page.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPainter>

#include "app/qt/pictures.h"
#include "app/qt/wizard_host.h"

namespace vela {

WizardPageWidget::WizardPageWidget(WizardHost* host, int step, bool shows_logo)
    : QWidget(nullptr), host_(host), step_(step), showsLogo_(shows_logo) {}

SurveyState& WizardPageWidget::state() const { return host_->state(); }

void WizardPageWidget::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!showsLogo_) return;
  QPainter p(this);
  p.drawPixmap(13, 12, VelaPicture(kPictureLogo));
}

void PostToGuiThread(std::function<void()> fn) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

}  // namespace vela
