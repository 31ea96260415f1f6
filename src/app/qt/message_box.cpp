// Building the wizard's message boxes.
#include "app/qt/message_box.h"

#include "app/app_messages.h"

namespace vela {

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, int id, QMessageBox::Icon icon, bool question,
                                            const QString& detail) {
  auto box = std::make_unique<QMessageBox>(icon, QString::fromUtf8(kMessageBoxCaption),
                                           QString::fromUtf8(AppMessageText(id)),
                                           question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                                           parent);
  if (question) box->setDefaultButton(QMessageBox::No);
  if (!detail.isEmpty()) box->setInformativeText(detail);
  return box;
}

}  // namespace vela
