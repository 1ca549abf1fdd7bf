// Marks a text of a table for translation without translating it, in code that does without Qt:
// the compiler sees the bare text, Qt's lupdate reads the mark as it reads QT_TRANSLATE_NOOP
// (./dev.sh translations tells it so). Whoever shows the text looks it up under the same context:
// QCoreApplication::translate in the window, report/report_words.h in the reports.
#pragma once

#define PELMORA_TRANSLATE_NOOP(context, text) text
