#pragma once
// Runwatch carries its texts itself (it loads no language file): the
// dialog's captions and the texts its code sets, in UTF-8.
namespace velt::runwatch::Texts {

inline constexpr char kCaption[] = "MD";
inline constexpr char kFileLabel[] = "ファイル名:";
inline constexpr char kStartLabel[] = "開始時刻:";
inline constexpr char kEndLabel[] = "終了時刻:";
inline constexpr char kElapsedLabel[] = "経過時間:";
inline constexpr char kRemainingLabel[] = "残り時間:";
inline constexpr char kPercentLabel[] = "%";
inline constexpr char kTimePlaceholder[] = "999 hrs. 59 min. 59 sec.";
inline constexpr char kPercentPlaceholder[] = "100";
inline constexpr char kDisplay3d[] = "原子配置 リアルタイム表示";
inline constexpr char kDisplayGraph[] = "モニター変数 リアルタイム表示";
inline constexpr char kCancel[] = "キャンセル";

// Status line by run mode: normal run, estimate, check.
inline constexpr const char* kStatus[3] = {"シミュレーション実行中です...", "設定値を見積もっています...",
                                           "設定値をチェックしています..."};
inline constexpr char kCalculatingRemaining[] = "残り時間を計算しています...";
inline constexpr char kInvalidName[] = "不正なファイル名です.";
inline constexpr char kConfirmCancel[] = "計算を終了しますか？";

} // namespace velt::runwatch::Texts
