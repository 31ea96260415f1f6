// The wizard's message boxes: caption "確認", the message's text, Yes and No
// (No the default) for a question, else OK.
#pragma once

#include <QMessageBox>
#include <QString>

#include <memory>

namespace vela {

// The box for message ID, not yet shown; DETAIL, when not empty, is shown
// under the message (the system's reason of a failure).
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, int id, QMessageBox::Icon icon, bool question,
                                            const QString& detail = QString());

}  // namespace vela
