#pragma once

class QUrl;
class UiServices;

// Opens one of the product's web pages in the user's browser. A machine without a browser must not leave the
// user clicking a menu item that does nothing: they are told, in French, and given the address to type.
void openWebPage(UiServices &ui, const QUrl &url);
