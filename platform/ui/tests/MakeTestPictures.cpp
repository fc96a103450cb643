// Writes the pictures the image test embeds: an RGB one (7.png) and an RGBA one (8.png).
#include <QDir>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const QString dir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(dir);
  QImage rgb(3, 2, QImage::Format_RGB888);
  rgb.fill(QColor(10, 20, 30));
  QImage rgba(2, 2, QImage::Format_ARGB32);
  rgba.fill(QColor(255, 0, 0, 128));
  rgba.setPixelColor(1, 1, QColor(0, 0, 255, 0));
  if (!rgb.save(dir + "/7.png", "PNG") || !rgba.save(dir + "/8.png", "PNG")) {
    std::fprintf(stderr, "cannot write the test pictures to %s\n", argv[1]);
    return 1;
  }
  return 0;
}
