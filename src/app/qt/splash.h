// The splash window: the splash picture for one second, during which key
// presses and mouse clicks anywhere in the program are swallowed.
#pragma once

#include <QLabel>

namespace vela {

class SplashWindow : public QLabel {
  Q_OBJECT
 public:
  explicit SplashWindow(QWidget* owner);
  ~SplashWindow() override;
  // Shows the splash; it closes and deletes itself after one second.
  static void ShowFor(QWidget* owner);
  static bool IsShowing();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vela
