#pragma once

// Makes the module "Tolkara" (the views under qrc:/Tolkara/, the panel's own
// items and the text models they bind to) known to QML and chooses the scene
// graph of the process's Qt Quick windows. Safe to call more than once; every
// window that loads a view calls it before making its QQuickWindow.
namespace QmlTypes {

void registerAll();

} // namespace QmlTypes
