/*
 * Maps each result code of the client to a fixed Russian message in UTF-8. Codes without a message
 * get a short hexadecimal text instead, so any code can be shown.
 */
#include "protocol/result_codes.h"

#include "protocol/hex_field.h"

namespace corvane {

const char* ResultMessage(int code) {
    // The catalogue has gaps: 0 (kOk), 38 (kBlockDamaged, written 0x26) and every other unlisted
    // value fall through to nullptr.
    switch (code) {
        // -1 is the only negative code with a message.
        case -1:
            return "Запрос не выполнен или не поддерживается сервером!";
        case 1:
            return "Неверно указан номер порта";
        case 2:
            return "Неверно указана скорость порта";
        case 3:
            return "Неверно задан формат данных";
        case 4:
            return "Неверно задан формат четности";
        case 5:
            return "Неверно задан формат стоп-бит";
        case 6:
            return "Ошибка при открытии порта";
        case 7:
            return "Ошибка. Размер запрашиваемых данных превышает размер буфера порта клиента";
        case 10:
            return "Ошибка при закрытии порта";
        case 15:
            return "Порт не открыт ";
        case 16:
            return "Ошибка при записи в порт";
        case 17:
            return "Ошибка при чтении порта";
        case 18:
            return "Ошибка эхотеста";
        case 19:
            return "Ошибка контрольной суммы";
        case 20:
            return "Ошибка в параметрах команды";
        case 21:
            return "Сервер вернул ошибку";
        case 22:
            return "Не могу открыть указанный файл на чтение!";
        case 23:
            return "Ошибка чтения файла!";
        case 24:
            return "Ошибка. указанный файл не открыт на чтение!";
        case 25:
            return "Ошибка. Нет места на диске для обновления файла сервера!";
        case 26:
            return "Ошибка. Нет места на диске для выполнения операции copy-cut-paste!";
        case 37:
            return "Невозможно выделить память. Операция прервана!";
        case 42:
            return "Операция с данным файлом запрещена!";
        case 51:
            return "Невозможно установить хендшейк";
        case 52:
            return "Хендшейк не установлен";
        case 53:
            return "Ошибка CRC при ответе сервера";
        case 54:
            return "Некорректный заголовок ответа сервера";
        case 55:
            return "Некорректный номер функции в ответе сервера";
        case 56:
            return "Некорректный номер субфункции в ответе сервера";
        case 57:
            return "Передача файла прервана!";
        case 58:
            return "Не обнаружены доступные диски!";
        case 59:
            return "Файл не существует!";
        case 60:
            return "Не могу записать файл!";
        case 70:
            return "Файл утилиты не указан!";
        case 71:
            return "Ключ утилиты не указан!";
        // 255 is kNoAnswer, the code for a server that gave no answer at all.
        case 255:
            return "Сервер не отвечает!";
        // ResultText tests for this nullptr to choose its fallback.
        default:
            return nullptr;
    }
}

std::string ResultText(int code) {
    // ResultMessage is the single source of text, so a new code needs only its case above to get
    // its message here.
    const char* m = ResultMessage(code);
    // The 8-bit width keeps the low byte as two digits: 38 gives "26", -2 (0xFFFFFFFE) gives "FE"
    // and 300 gives "2C".
    return m ? std::string(m) : HexDigits(uint32_t(code), 8);
}

}  // namespace corvane
