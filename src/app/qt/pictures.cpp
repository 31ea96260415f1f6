// Painting of the wizard's pictures. Drawn in code so that no binary artwork
// lives in the tree; each is cached after its first use.
#include "app/qt/pictures.h"

#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace vela {

namespace {

const QColor kBrandBlue(0x1f, 0x5f, 0xa8);
const QColor kBrandTeal(0x2a, 0xa1, 0x98);

void PaintMark(QPainter& p, const QRectF& r) {
  // A stylised house with a signal arc: the tool looks into home networks.
  QPainterPath house;
  house.moveTo(r.left() + r.width() * 0.5, r.top());
  house.lineTo(r.right(), r.top() + r.height() * 0.45);
  house.lineTo(r.right() - r.width() * 0.12, r.top() + r.height() * 0.45);
  house.lineTo(r.right() - r.width() * 0.12, r.bottom());
  house.lineTo(r.left() + r.width() * 0.12, r.bottom());
  house.lineTo(r.left() + r.width() * 0.12, r.top() + r.height() * 0.45);
  house.lineTo(r.left(), r.top() + r.height() * 0.45);
  house.closeSubpath();
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, kBrandTeal);
  g.setColorAt(1, kBrandBlue);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawPath(house);
  p.setPen(QPen(Qt::white, std::max(1.5, r.width() / 14)));
  p.setBrush(Qt::NoBrush);
  QPointF c(r.center().x(), r.bottom() - r.height() * 0.12);
  for (int i = 1; i <= 2; ++i) {
    double rad = r.width() * 0.14 * i;
    p.drawArc(QRectF(c.x() - rad, c.y() - rad, 2 * rad, 2 * rad), 45 * 16, 90 * 16);
  }
}

QPixmap Logo() {
  QPixmap pm(103, 34);
  pm.fill(Qt::transparent);  // the page's face shows through, as with a white key colour
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  PaintMark(p, QRectF(2, 3, 28, 28));
  QFont f("Sans", 15, QFont::Bold);
  p.setFont(f);
  p.setPen(kBrandBlue);
  p.drawText(QRectF(34, 0, 69, 34), Qt::AlignVCenter | Qt::AlignLeft, "Vela");
  return pm;
}

QPixmap Icon() {
  QPixmap pm(64, 64);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  PaintMark(p, QRectF(4, 4, 56, 56));
  return pm;
}

QPixmap Verdict(bool usable) {
  QPixmap pm(40, 40);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(usable ? QColor(0x2e, 0x9e, 0x44) : QColor(0xd0, 0x36, 0x2f));
  p.drawEllipse(QRectF(2, 2, 36, 36));
  p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  if (usable) {
    p.drawPolyline(QPolygonF({QPointF(11, 21), QPointF(17, 27), QPointF(29, 14)}));
  } else {
    p.drawLine(QPointF(13, 13), QPointF(27, 27));
    p.drawLine(QPointF(27, 13), QPointF(13, 27));
  }
  return pm;
}

// Frame `n` of 12: a ring of dots with the bright one moving clockwise.
QPixmap AnimationFrame(int n) {
  QPixmap pm(40, 40);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 12; ++i) {
    int age = (n - i + 12) % 12;  // 0 = the leading dot
    QColor c = kBrandBlue;
    c.setAlphaF(age < 6 ? 1.0 - age * 0.15 : 0.15);
    p.setBrush(c);
    double a = (i * 30 - 90) * M_PI / 180.0;
    p.drawEllipse(QPointF(20 + 14 * std::cos(a), 20 + 14 * std::sin(a)), 3.2, 3.2);
  }
  return pm;
}

QPixmap Splash() {
  QPixmap pm(360, 200);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 360, 200);
  g.setColorAt(0, kBrandTeal);
  g.setColorAt(1, kBrandBlue);
  p.fillRect(pm.rect(), g);
  PaintMark(p, QRectF(28, 50, 90, 90));
  p.setPen(Qt::white);
  p.setFont(QFont("Sans", 24, QFont::Bold));
  p.drawText(QRectF(135, 55, 220, 45), Qt::AlignLeft | Qt::AlignVCenter, "Vela");
  p.setFont(QFont("Sans", 11));
  p.drawText(QRectF(135, 100, 220, 40), Qt::AlignLeft | Qt::AlignVCenter, "導入サポートツール");
  return pm;
}

}  // namespace

QPixmap VelaPicture(int id) {
  static QHash<int, QPixmap> cache;
  auto it = cache.find(id);
  if (it != cache.end()) return *it;
  QPixmap pm;
  if (id == kPictureLogo) pm = Logo();
  else if (id == kPictureIcon) pm = Icon();
  else if (id == kPictureUsable) pm = Verdict(true);
  else if (id == kPictureUnusable) pm = Verdict(false);
  else if (id >= kPictureAnimFirst && id <= kPictureAnimLast) pm = AnimationFrame(id - kPictureAnimFirst);
  else if (id == kPictureSplash) pm = Splash();
  if (!pm.isNull()) cache.insert(id, pm);
  return pm;
}

QIcon VelaIcon() { return QIcon(VelaPicture(kPictureIcon)); }

}  // namespace vela
