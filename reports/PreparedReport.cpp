/*
 * Decodes an object's PNG picture on first request and caches the result, a null image included,
 * so later calls never decode again.
 */
#include "PreparedReport.h"

QImage PreparedReport::picture(int object) const
{
    auto it = m_pictures.constFind(object);
    if (it != m_pictures.constEnd())
        return it.value();
    QImage image;
    if (object >= 0 && object < objects.size() && !objects[object].picture.isEmpty())
        image.loadFromData(objects[object].picture, "PNG");
    m_pictures.insert(object, image);
    return image;
}
