#pragma once

// Every text that the program shows in a message box, in UTF-8, byte for byte as the user has
// always read them ("\r\n" starts a new line).
namespace glyphmint::msg {

// The create request: no character class enabled, and a length out of range (the reason,
// the length used, the suffix).
inline constexpr const char* kNoCharsSelected = "使用する文字が指定されていません。以前の設定で生成します。";
inline constexpr const char* kLengthTooLarge = "文字数の指定が大きすぎます。";
inline constexpr const char* kLengthTooSmall = "文字数の指定が小さすぎます。";
inline constexpr const char* kLengthSuffix = "文字で生成します";

// The close question, while the password made last is not saved.
inline constexpr const char* kPasswordUnsaved = "作成したパスワードを保存していません。\r\n終了しますか?";

// A start without a secure random source, which then ends.
inline constexpr const char* kNoSecureRandom = "安全な乱数の発生源を利用できません。\r\nプログラムを終了します。";

// The save's file errors: the boxes' title and the message of each error.
inline constexpr const char* kFileErrorTitle = "ディスク エラー";
inline constexpr const char* kBadFileName = "ファイル名が間違っています。";
inline constexpr const char* kBadFileMode = "このモードでは、ファイルを開けません。";
inline constexpr const char* kFileAlreadyOpen = "ファイルは既に開かれています。";
inline constexpr const char* kDeviceIo = "内部ディスク エラーが発生しました。";
inline constexpr const char* kDiskFull = "ディスクがいっぱいです。処理を続けますか ?";
inline constexpr const char* kInputPastEnd =
    "ファイルの EOF 記号が標準とは異なります。"
    "または、EOF 記号を越えてデータを"
    "読み込もうとしました。";
inline constexpr const char* kDeviceUnavailable = "デバイスが準備されていません。";
inline constexpr const char* kDiskNotReady = "ディスクをドライブに挿入してください。";
inline constexpr const char* kPathNotFound = "指定されたパスが存在しません。";

// A save failure of no listed kind: kUnexpectedError, the error's number, kUnexpectedErrorEnd,
// the system's description of it, kPasswordNotSaved.
inline constexpr const char* kUnexpectedError = "予期しないエラー(";
inline constexpr const char* kUnexpectedErrorEnd = ")が発生しました。\r\n";
inline constexpr const char* kPasswordNotSaved = "\r\nパスワードは保存されていません。";

}  // namespace glyphmint::msg
