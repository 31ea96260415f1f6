// Painting of the device type pictures: flat line drawings on a 36 x 36 grid
// in the colours of the wizard's other pictures, cached after first use.
#include "app/qt/device_icons.h"

#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>

namespace vela {

namespace {

constexpr int kSize = 36;
constexpr int kUnknown = 31;

const QColor kLine(0x34, 0x40, 0x4e);
const QColor kBody(0xe8, 0xee, 0xf4);
const QColor kBodyDark(0xb4, 0xc1, 0xd0);
const QColor kScreen(0x1f, 0x5f, 0xa8);
const QColor kScreenLight(0x6a, 0xa8, 0xe8);
const QColor kTeal(0x2a, 0xa1, 0x98);
const QColor kRed(0xd0, 0x36, 0x2f);
const QColor kGreen(0x2e, 0xb0, 0x4a);
const QColor kAmber(0xf2, 0xa0, 0x1c);
const QColor kPaper(Qt::white);

void Outline(QPainter& p, double width = 1.5, const QColor& color = kLine) {
  p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void Box(QPainter& p, const QRectF& r, double radius = 2, const QColor& fill = kBody) {
  Outline(p);
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
}

// A display: a blue gradient with a lighter upper left.
void Screen(QPainter& p, const QRectF& r) {
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, kScreenLight);
  g.setColorAt(1, kScreen);
  Outline(p, 1);
  p.setBrush(g);
  p.drawRect(r);
}

void Dot(QPainter& p, const QPointF& c, double r, const QColor& color) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(c, r, r);
}

void Ring(QPainter& p, const QPointF& c, double r, const QColor& fill, double width = 1.5) {
  Outline(p, width);
  p.setBrush(fill);
  p.drawEllipse(c, r, r);
}

void Line(QPainter& p, QPointF a, QPointF b, double width = 1.5, const QColor& color = kLine) {
  Outline(p, width, color);
  p.drawLine(a, b);
}

// A lens: dark rim, blue glass, a white glint.
void Lens(QPainter& p, const QPointF& c, double r) {
  Ring(p, c, r, kBodyDark);
  QRadialGradient g(c - QPointF(r * 0.3, r * 0.3), r);
  g.setColorAt(0, kScreenLight);
  g.setColorAt(1, kScreen);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(c, r * 0.65, r * 0.65);
  Dot(p, c - QPointF(r * 0.25, r * 0.25), std::max(1.0, r * 0.15), Qt::white);
}

// A d-pad cross centred on C.
void Pad(QPainter& p, const QPointF& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(kLine);
  p.drawRect(QRectF(c.x() - 3.5, c.y() - 1.1, 7, 2.2));
  p.drawRect(QRectF(c.x() - 1.1, c.y() - 3.5, 2.2, 7));
}

void Text(QPainter& p, const QRectF& r, const QString& text, int pixels, const QColor& color) {
  QFont f("Sans");
  f.setPixelSize(pixels);
  f.setBold(true);
  p.setFont(f);
  p.setPen(color);
  p.drawText(r, Qt::AlignCenter, text);
}

// 0: an audio-visual set: a television between two speakers on a rack.
void AvSet(QPainter& p) {
  Box(p, QRectF(9.5, 5.5, 17, 14), 1.5, kLine);
  Screen(p, QRectF(11, 7, 14, 10.5));
  Line(p, {18, 19.5}, {18, 23});
  Line(p, {13.5, 23.5}, {22.5, 23.5});
  for (double x : {2.5, 27.5}) {
    Box(p, QRectF(x, 8.5, 6, 17), 1);
    Ring(p, {x + 3, 12.5}, 1.3, kBodyDark, 1);
    Ring(p, {x + 3, 20.5}, 2.2, kBodyDark, 1);
  }
  Box(p, QRectF(2.5, 27.5, 31, 5), 1, kBodyDark);
  Line(p, {6, 30}, {14, 30}, 1);
  Dot(p, {29.5, 30}, 1, kGreen);
}

// 1: a projector casting its beam.
void Projector(QPainter& p) {
  QPainterPath beam;
  beam.moveTo(24, 18);
  beam.lineTo(35.5, 10);
  beam.lineTo(35.5, 31);
  beam.lineTo(24, 24);
  beam.closeSubpath();
  QColor light = kAmber;
  light.setAlpha(120);
  p.setPen(Qt::NoPen);
  p.setBrush(light);
  p.drawPath(beam);
  Box(p, QRectF(1.5, 13.5, 25, 13), 3);
  Lens(p, {19.5, 20}, 5);
  for (double x : {5.5, 8.0, 10.5}) Line(p, {x, 17}, {x, 23}, 1);
  Line(p, {5, 26.5}, {5, 29}, 2);
  Line(p, {23, 26.5}, {23, 29}, 2);
}

// 2: a camera.
void Camera(QPainter& p) {
  QPainterPath body;
  body.addRoundedRect(QRectF(3.5, 11.5, 29, 19), 3, 3);
  QPainterPath hump;
  hump.moveTo(11, 12);
  hump.lineTo(14, 7.5);
  hump.lineTo(22, 7.5);
  hump.lineTo(25, 12);
  hump.closeSubpath();
  Outline(p);
  p.setBrush(kBody);
  p.drawPath(body.united(hump));
  p.setBrush(kLine);
  p.drawRect(QRectF(5.5, 9, 3.5, 1.5));
  Lens(p, {18, 21}, 6.5);
  Dot(p, {28.5, 15}, 1.6, kAmber);
}

// 3: a cellular phone with its keypad.
void CellPhone(QPainter& p) {
  Line(p, {21.5, 5}, {21.5, 1.5}, 2);
  Box(p, QRectF(11.5, 4.5, 13, 28), 3);
  Screen(p, QRectF(13.5, 7.5, 9, 9));
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) Dot(p, {15 + col * 3.0, 20 + row * 3.6}, 1, kLine);
}

// 4: a switch with its ports and cables.
void Switch(QPainter& p) {
  const QColor cables[] = {kScreen, kTeal, kAmber, kRed, kGreen};
  for (int i = 0; i < 5; ++i) Line(p, {7.0 + i * 5.5, 24}, {7.0 + i * 5.5, 33}, 2, cables[i]);
  Box(p, QRectF(2.5, 11.5, 31, 13), 2);
  for (int i = 0; i < 5; ++i) {
    Dot(p, {7.0 + i * 5.5, 15}, 1, kGreen);
    p.setPen(Qt::NoPen);
    p.setBrush(kLine);
    p.drawRect(QRectF(5.0 + i * 5.5, 18, 4, 3.5));
  }
}

// 7: a disc recorder.
void Recorder(QPainter& p) {
  QRadialGradient g(QPointF(15, 10), 10);
  g.setColorAt(0, Qt::white);
  g.setColorAt(1, kBodyDark);
  Outline(p, 1.2);
  p.setBrush(g);
  p.drawEllipse(QPointF(18, 13), 10, 10);
  Ring(p, {18, 13}, 2.2, Qt::white, 1);
  Box(p, QRectF(2.5, 18.5, 31, 12), 2);
  Line(p, {6, 22.5}, {20, 22.5}, 1.5);
  p.setPen(Qt::NoPen);
  p.setBrush(kLine);
  p.drawRect(QRectF(6, 25.5, 10, 2.5));
  Dot(p, {28, 24.5}, 2.4, kRed);
}

// 8: a brick wall with a flame behind it.
void Firewall(QPainter& p) {
  QPainterPath flame;
  flame.moveTo(18, 1);
  flame.cubicTo(21, 6, 28, 8, 27, 15);
  flame.lineTo(9, 15);
  flame.cubicTo(8, 10, 12, 9, 13, 4);
  flame.cubicTo(15, 7, 16, 8, 18, 1);
  p.setPen(Qt::NoPen);
  p.setBrush(kAmber);
  p.drawPath(flame);
  QPainterPath core;
  core.moveTo(18, 7);
  core.cubicTo(20, 10, 23, 11, 22, 15);
  core.lineTo(14, 15);
  core.cubicTo(14, 11, 17, 11, 18, 7);
  p.setBrush(kRed);
  p.drawPath(core);
  const QColor brick(0xc8, 0x55, 0x3d);
  Outline(p, 1.5);
  p.setBrush(brick);
  p.drawRect(QRectF(3.5, 12.5, 29, 20));
  for (int row = 1; row < 4; ++row) Line(p, {3.5, 12.5 + row * 5.0}, {32.5, 12.5 + row * 5.0}, 1, kBody);
  for (int row = 0; row < 4; ++row) {
    double y = 12.5 + row * 5.0;
    double start = row % 2 ? 10.5 : 18;
    for (double x = start; x < 32; x += 14.5) Line(p, {x, y + 0.8}, {x, y + 4.2}, 1, kBody);
  }
  Outline(p, 1.5);
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(3.5, 12.5, 29, 20));
}

// 9: a game controller.
void GamePad(QPainter& p) {
  QPainterPath pad;
  pad.addRoundedRect(QRectF(3.5, 10.5, 29, 14), 7, 7);
  QPainterPath grips;
  grips.addEllipse(QPointF(9, 24), 5.5, 5.5);
  grips.addEllipse(QPointF(27, 24), 5.5, 5.5);
  Outline(p);
  p.setBrush(kBody);
  p.drawPath(pad.united(grips));
  Pad(p, {10, 17.5});
  Dot(p, {26, 14.3}, 1.5, kGreen);
  Dot(p, {26, 20.7}, 1.5, kRed);
  Dot(p, {22.8, 17.5}, 1.5, kScreen);
  Dot(p, {29.2, 17.5}, 1.5, kAmber);
}

// 10: a heart with a pulse line.
void Health(QPainter& p) {
  QPainterPath heart;
  heart.moveTo(18, 32);
  heart.cubicTo(4, 23, 1, 13, 7, 8);
  heart.cubicTo(11, 4.5, 16, 6, 18, 10.5);
  heart.cubicTo(20, 6, 25, 4.5, 29, 8);
  heart.cubicTo(35, 13, 32, 23, 18, 32);
  Outline(p, 1.5, QColor(0x9a, 0x20, 0x1a));
  p.setBrush(QColor(0xe2, 0x4a, 0x40));
  p.drawPath(heart);
  p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({QPointF(5, 18), QPointF(12, 18), QPointF(14.5, 12), QPointF(17.5, 24), QPointF(20.5, 14),
                            QPointF(22.5, 18), QPointF(31, 18)}));
}

// 11: a desk telephone for the network.
void IpPhone(QPainter& p) {
  QPainterPath base;
  base.moveTo(7.5, 16.5);
  base.lineTo(28.5, 16.5);
  base.lineTo(32.5, 31.5);
  base.lineTo(3.5, 31.5);
  base.closeSubpath();
  Outline(p);
  p.setBrush(kBody);
  p.drawPath(base);
  QPainterPath handset;
  handset.addRoundedRect(QRectF(4.5, 7.5, 27, 5.5), 2.7, 2.7);
  handset.addRoundedRect(QRectF(3.5, 10.5, 8, 5.5), 2, 2);
  handset.addRoundedRect(QRectF(24.5, 10.5, 8, 5.5), 2, 2);
  p.setBrush(kBodyDark);
  p.drawPath(handset.simplified());
  Screen(p, QRectF(8.5, 20.5, 9, 6));
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) Dot(p, {21.5 + col * 3.0, 21 + row * 3.0}, 0.9, kLine);
}

// 12: a household appliance (washing machine).
void Appliance(QPainter& p) {
  Box(p, QRectF(6.5, 3.5, 23, 29), 2);
  Line(p, {6.5, 9.5}, {29.5, 9.5}, 1);
  p.setPen(Qt::NoPen);
  p.setBrush(kLine);
  p.drawRect(QRectF(9.5, 5.5, 7, 2.5));
  Ring(p, {25.5, 6.5}, 1.5, kBodyDark, 1);
  Ring(p, {18, 21}, 8, kBodyDark);
  QLinearGradient water(QPointF(18, 15), QPointF(18, 27));
  water.setColorAt(0, kScreenLight);
  water.setColorAt(1, kScreen);
  p.setPen(Qt::NoPen);
  p.setBrush(water);
  p.drawEllipse(QPointF(18, 21), 5.5, 5.5);
  Dot(p, {16, 19}, 1.2, Qt::white);
}

// 14: a pocket music player with its earphones.
void MusicPlayer(QPainter& p) {
  Outline(p, 1.2, kLine);
  p.setBrush(Qt::NoBrush);
  QPainterPath cable;
  cable.moveTo(16, 30.5);
  cable.cubicTo(16, 35, 29, 35, 29, 26);
  cable.lineTo(29, 22);
  p.drawPath(cable);
  Dot(p, {29, 21}, 2.2, kLine);
  Box(p, QRectF(7.5, 3.5, 17, 27), 3);
  Screen(p, QRectF(9.5, 5.5, 13, 10));
  // A note on the screen.
  Dot(p, {14.5, 12.8}, 1.6, Qt::white);
  Line(p, {16, 12.8}, {16, 7.5}, 1.2, Qt::white);
  Line(p, {16, 7.5}, {18.5, 8.8}, 1.2, Qt::white);
  Ring(p, {16, 23}, 5, kBodyDark, 1.2);
  Ring(p, {16, 23}, 1.8, kBody, 1);
}

// 15: a network disk box with two drive bays.
void Nas(QPainter& p) {
  Box(p, QRectF(6.5, 4.5, 23, 28), 2);
  Dot(p, {10.5, 8.5}, 1.1, kGreen);
  Dot(p, {14, 8.5}, 1.1, kGreen);
  Dot(p, {17.5, 8.5}, 1.1, kScreen);
  for (double x : {9.5, 19.0}) {
    Box(p, QRectF(x, 12.5, 7.5, 17), 1, kBodyDark);
    Line(p, {x + 2, 15.5}, {x + 5.5, 15.5}, 1.2);
    Line(p, {x + 2, 26}, {x + 5.5, 26}, 1.2);
    Dot(p, {x + 3.75, 21}, 1, kGreen);
  }
}

// 16: an open notebook computer.
void Notebook(QPainter& p) {
  Box(p, QRectF(7.5, 6.5, 21, 16), 2, kLine);
  Screen(p, QRectF(9.5, 8.5, 17, 12));
  QPainterPath base;
  base.moveTo(5.5, 22.5);
  base.lineTo(30.5, 22.5);
  base.lineTo(34, 28.5);
  base.lineTo(2, 28.5);
  base.closeSubpath();
  Outline(p);
  p.setBrush(kBody);
  p.drawPath(base);
  Line(p, {9, 25.2}, {27, 25.2}, 1.2, kBodyDark);
  Line(p, {15, 27.2}, {21, 27.2}, 1.2, kBodyDark);
}

// 17: a personal computer: monitor and keyboard.
void Pc(QPainter& p) {
  Box(p, QRectF(5.5, 3.5, 25, 18), 2);
  Screen(p, QRectF(7.5, 5.5, 21, 13));
  Box(p, QRectF(15.5, 21.5, 5, 3), 0);
  Box(p, QRectF(3.5, 25.5, 29, 6.5), 1.5);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 8; ++col) Dot(p, {6.5 + col * 3.3, 27.6 + row * 2.3}, 0.7, kLine);
}

// 18: a desktop computer: monitor beside its tower.
void Desktop(QPainter& p) {
  Box(p, QRectF(1.5, 7.5, 21, 16), 1.5);
  Screen(p, QRectF(3.5, 9.5, 17, 11));
  Line(p, {12, 23.5}, {12, 27.5}, 2);
  Line(p, {7, 28.5}, {17, 28.5}, 2);
  Box(p, QRectF(24.5, 3.5, 10, 28), 1.5);
  Line(p, {26.5, 8}, {32.5, 8}, 1.2);
  Line(p, {26.5, 11}, {32.5, 11}, 1.2);
  for (double y : {19.0, 21.0, 23.0}) Line(p, {27, y}, {32, y}, 0.8, kBodyDark);
  Dot(p, {29.5, 27.5}, 1.3, kGreen);
}

// 20: a handheld organiser with its stylus.
void Pda(QPainter& p) {
  Box(p, QRectF(7.5, 3.5, 17, 29), 3);
  Screen(p, QRectF(9.5, 6, 13, 17));
  for (double x : {11.5, 16.0, 20.5}) Ring(p, {x, 27.5}, 1.5, kBodyDark, 1);
  Line(p, {29.5, 6}, {29.5, 28}, 2.2);
  Line(p, {29.5, 28}, {29.5, 31}, 1);
}

// 22: a power-line modem: a plug-in box with prongs and a bolt.
void PlcModem(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kBodyDark);
  p.drawRect(QRectF(12.5, 1.5, 3, 6));
  p.drawRect(QRectF(20.5, 1.5, 3, 6));
  Box(p, QRectF(8.5, 6.5, 19, 26), 3);
  QPainterPath bolt;
  bolt.moveTo(19.5, 10);
  bolt.lineTo(14, 18);
  bolt.lineTo(17.5, 18);
  bolt.lineTo(16, 24);
  bolt.lineTo(22, 15.5);
  bolt.lineTo(18.5, 15.5);
  bolt.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(kAmber);
  p.drawPath(bolt);
  p.setBrush(kLine);
  p.drawRect(QRectF(14.5, 26, 7, 4));
  Dot(p, {11.5, 10.5}, 1, kGreen);
  Dot(p, {11.5, 14}, 1, kGreen);
}

// 23: a portable game machine.
void PortableGame(QPainter& p) {
  Box(p, QRectF(1.5, 9.5, 33, 17), 7);
  Screen(p, QRectF(10.5, 11.5, 15, 12.5));
  Pad(p, {6, 18});
  Dot(p, {30.5, 15.8}, 1.6, kRed);
  Dot(p, {28, 20.2}, 1.6, kScreen);
}

// 24: a printer with paper going in and coming out.
void Printer(QPainter& p) {
  Outline(p, 1.2);
  p.setBrush(kPaper);
  p.drawRect(QRectF(9.5, 3.5, 17, 11));
  Box(p, QRectF(3.5, 12.5, 29, 13), 2);
  Line(p, {3.5, 16}, {32.5, 16}, 1, kBodyDark);
  Dot(p, {28.5, 19.5}, 1.3, kGreen);
  Outline(p, 1.2);
  p.setBrush(kPaper);
  p.drawRect(QRectF(8.5, 22.5, 19, 10));
  for (double y : {25.5, 28.0, 30.5}) Line(p, {11, y}, {25, y}, 1, kBodyDark);
}

// 25: a router to the internet: a globe over the box.
void Router(QPainter& p) {
  Line(p, {18, 16}, {18, 20});
  QRadialGradient g(QPointF(15, 6), 10);
  g.setColorAt(0, kScreenLight);
  g.setColorAt(1, kScreen);
  Outline(p);
  p.setBrush(g);
  p.drawEllipse(QPointF(18, 9.5), 7.5, 7.5);
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(18, 9.5), 3.2, 7.3);
  p.drawLine(QPointF(10.8, 9.5), QPointF(25.2, 9.5));
  p.drawLine(QPointF(12, 5.5), QPointF(24, 5.5));
  p.drawLine(QPointF(12, 13.5), QPointF(24, 13.5));
  Box(p, QRectF(2.5, 19.5, 31, 11), 2);
  for (double x : {6.5, 10.0, 13.5}) Dot(p, {x, 25}, 1.1, kGreen);
  p.setPen(Qt::NoPen);
  p.setBrush(kLine);
  p.drawRect(QRectF(21, 23, 4, 4));
  p.drawRect(QRectF(27, 23, 4, 4));
}

// 26: a server: three rack units.
void Server(QPainter& p) {
  for (int unit = 0; unit < 3; ++unit) {
    double y = 3.5 + unit * 10;
    Box(p, QRectF(3.5, y, 29, 9), 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kBodyDark);
    for (int bay = 0; bay < 4; ++bay) p.drawRect(QRectF(6.5 + bay * 4.5, y + 2.5, 3.5, 4));
    Dot(p, {25.5, y + 4.5}, 1.1, kAmber);
    Dot(p, {29, y + 4.5}, 1.1, kGreen);
  }
}

// 27: a managed device with its monitored graph.
void SnmpDevice(QPainter& p) {
  p.setPen(QPen(kTeal, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({QPointF(4, 14), QPointF(10, 8), QPointF(16, 11), QPointF(22, 4), QPointF(27, 9),
                            QPointF(32, 6)}));
  Box(p, QRectF(2.5, 17.5, 31, 14), 2);
  Text(p, QRectF(2.5, 17.5, 31, 14), "SNMP", 8, kScreen);
}

// 29: a set-top box with its dish.
void SetTopBox(QPainter& p) {
  Outline(p);
  p.setBrush(kBodyDark);
  p.drawChord(QRectF(6, 1, 16, 16), 200 * 16, 180 * 16);
  Line(p, {14, 9}, {21, 4}, 1.2);
  Dot(p, {21.5, 3.7}, 1.5, kLine);
  Line(p, {14, 13}, {14, 18}, 1.5);
  Box(p, QRectF(2.5, 18.5, 31, 11), 2);
  p.setPen(Qt::NoPen);
  p.setBrush(kLine);
  p.drawRect(QRectF(5.5, 21.5, 12, 5));
  p.setBrush(kGreen);
  for (int i = 0; i < 3; ++i) p.drawRect(QRectF(7 + i * 3.5, 23, 2.2, 2));
  Dot(p, {24, 24}, 1.3, kBodyDark);
  Dot(p, {28.5, 24}, 1.3, kRed);
}

// 30: a flat television on its feet.
void Tv(QPainter& p) {
  Box(p, QRectF(1.5, 5.5, 33, 22), 1.5, kLine);
  Screen(p, QRectF(3.5, 7.5, 29, 17.5));
  QPainterPath glint;
  glint.moveTo(5, 9);
  glint.lineTo(14, 9);
  glint.lineTo(8, 23.5);
  glint.lineTo(5, 23.5);
  glint.closeSubpath();
  QColor shine(Qt::white);
  shine.setAlpha(60);
  p.setPen(Qt::NoPen);
  p.setBrush(shine);
  p.drawPath(glint);
  Line(p, {7, 27.5}, {5, 31.5}, 2);
  Line(p, {29, 27.5}, {31, 31.5}, 2);
}

// 31: an unknown device.
void Unknown(QPainter& p) {
  Box(p, QRectF(4.5, 4.5, 27, 27), 6, kBody);
  Text(p, QRectF(4.5, 4.5, 27, 27), "?", 24, kLine);
}

// 32: a web camera on its stand.
void WebCamera(QPainter& p) {
  Line(p, {18, 22}, {18, 28}, 2.5);
  Outline(p);
  p.setBrush(kBodyDark);
  p.drawEllipse(QPointF(18, 29.5), 9, 3);
  Ring(p, {18, 13}, 10, kBody);
  Lens(p, {18, 13}, 5.5);
  Dot(p, {25.5, 7}, 1.3, kRed);
}

// 43: a wireless access point: antennas and radio waves.
void AccessPoint(QPainter& p) {
  Line(p, {9, 24}, {6.5, 10}, 2.2);
  Line(p, {27, 24}, {29.5, 10}, 2.2);
  p.setPen(QPen(kTeal, 2, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  const QPointF c(18, 18);
  for (double r : {4.5, 8.5, 12.5}) p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 50 * 16, 80 * 16);
  Dot(p, c, 1.6, kTeal);
  Box(p, QRectF(3.5, 22.5, 29, 9), 2);
  for (double x : {8.0, 11.5, 15.0}) Dot(p, {x, 27}, 1.1, kGreen);
}

using Painter = void (*)(QPainter&);

struct IconEntry {
  int index;
  Painter paint;
};

const IconEntry kIcons[] = {
    {0, AvSet},          {1, Projector},    {2, Camera},      {3, CellPhone},  {4, Switch},
    {7, Recorder},       {8, Firewall},     {9, GamePad},     {10, Health},    {11, IpPhone},
    {12, Appliance},     {14, MusicPlayer}, {15, Nas},        {16, Notebook},  {17, Pc},
    {18, Desktop},       {20, Pda},         {22, PlcModem},   {23, PortableGame}, {24, Printer},
    {25, Router},        {26, Server},      {27, SnmpDevice}, {29, SetTopBox}, {30, Tv},
    {31, Unknown},       {32, WebCamera},   {43, AccessPoint},
};

Painter PainterOf(int index) {
  for (const IconEntry& e : kIcons)
    if (e.index == index) return e.paint;
  return nullptr;
}

QPixmap Paint(Painter paint) {
  QPixmap pm(kSize, kSize);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p);
  return pm;
}

}  // namespace

const std::vector<int>& DeviceIconIndexes() {
  static const std::vector<int> indexes = [] {
    std::vector<int> v;
    for (const IconEntry& e : kIcons) v.push_back(e.index);
    return v;
  }();
  return indexes;
}

QPixmap DeviceIcon(int index) {
  static QHash<int, QPixmap> cache;
  Painter paint = PainterOf(index);
  if (!paint) {
    index = kUnknown;
    paint = PainterOf(kUnknown);
  }
  auto it = cache.find(index);
  if (it != cache.end()) return *it;
  QPixmap pm = Paint(paint);
  cache.insert(index, pm);
  return pm;
}

QPixmap DeviceIconStrip() {
  int count = DeviceIconIndexes().back() + 1;
  QPixmap strip(kSize * count, kSize);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  for (int i = 0; i < count; ++i) p.drawPixmap(i * kSize, 0, DeviceIcon(i));
  return strip;
}

}  // namespace vela
