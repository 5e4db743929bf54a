#pragma once

// Material Icons codepoints used by the screens (the font packaged as
// :/assets/fonts/MaterialIcons-Regular.ttf under the family "Veltra Symbols"). Add what you need.
namespace icons {

inline constexpr char16_t AccessTime = 0xe192;
inline constexpr char16_t AccountBalanceWallet = 0xe850;
inline constexpr char16_t Add = 0xe145;
inline constexpr char16_t AddShoppingCart = 0xe854;
inline constexpr char16_t Analytics = 0xef3e;
inline constexpr char16_t ArrowBack = 0xe5c4;
inline constexpr char16_t AttachMoney = 0xe227;
inline constexpr char16_t Backup = 0xe864;
inline constexpr char16_t Check = 0xe5ca;
inline constexpr char16_t Category = 0xe574;
inline constexpr char16_t Build = 0xe869;
inline constexpr char16_t CheckCircle = 0xe86c;
inline constexpr char16_t ChevronLeft = 0xe5cb;
inline constexpr char16_t Circle = 0xef4a;
inline constexpr char16_t CleaningServices = 0xf0ff;
inline constexpr char16_t Close = 0xe5cd;
inline constexpr char16_t Computer = 0xe30a;
inline constexpr char16_t Delete = 0xe872;
inline constexpr char16_t DeleteForever = 0xe92b;
inline constexpr char16_t DeleteSweep = 0xe16c;
inline constexpr char16_t Description = 0xe873;
inline constexpr char16_t Devices = 0xe1b1;
inline constexpr char16_t Edit = 0xe3c9;
inline constexpr char16_t Error = 0xe000;
inline constexpr char16_t Event = 0xe878;
inline constexpr char16_t EventBusy = 0xe615;
inline constexpr char16_t EventNote = 0xe616;
inline constexpr char16_t FlashOn = 0xe3e7;
inline constexpr char16_t Fullscreen = 0xe5d0;
inline constexpr char16_t FullscreenExit = 0xe5d1;
inline constexpr char16_t Gamepad = 0xe30f;
inline constexpr char16_t Group = 0xe7ef;
inline constexpr char16_t Info = 0xe88e;
inline constexpr char16_t Lan = 0xeb2f;
inline constexpr char16_t List = 0xe896;
inline constexpr char16_t LocalCafe = 0xe541;
inline constexpr char16_t History = 0xe889;
inline constexpr char16_t Home = 0xe88a;
inline constexpr char16_t Lock = 0xe897;
inline constexpr char16_t Login = 0xea77;
inline constexpr char16_t Logout = 0xe9ba;
inline constexpr char16_t Menu = 0xe5d2;
inline constexpr char16_t Notes = 0xe26c;
inline constexpr char16_t OpenInNew = 0xe89e;
inline constexpr char16_t Notifications = 0xe7f4;
inline constexpr char16_t Pause = 0xe034;
inline constexpr char16_t Payments = 0xef63;
inline constexpr char16_t Person = 0xe7fd;
inline constexpr char16_t Phone = 0xe0cd;
inline constexpr char16_t PlayArrow = 0xe037;
inline constexpr char16_t PointOfSale = 0xf17e;
inline constexpr char16_t Print = 0xe8ad;
inline constexpr char16_t Receipt = 0xe8b0;
inline constexpr char16_t ReceiptLong = 0xef6e;
inline constexpr char16_t Refresh = 0xe5d5;
inline constexpr char16_t Remove = 0xe15b;
inline constexpr char16_t Restaurant = 0xe56c;
inline constexpr char16_t RestaurantMenu = 0xe561;
inline constexpr char16_t Save = 0xe161;
inline constexpr char16_t Schedule = 0xe8b5;
inline constexpr char16_t Send = 0xe163;
inline constexpr char16_t Settings = 0xe8b8;
inline constexpr char16_t ShoppingCart = 0xe8cc;
inline constexpr char16_t SmokingRooms = 0xeb4b;
inline constexpr char16_t SportsEsports = 0xea28;
inline constexpr char16_t Stop = 0xe047;
inline constexpr char16_t Store = 0xe8d1;
inline constexpr char16_t SwapHoriz = 0xe8d4;
inline constexpr char16_t TableRestaurant = 0xeac6;
inline constexpr char16_t Timer = 0xe425;
inline constexpr char16_t Today = 0xe8df;
inline constexpr char16_t TrendingDown = 0xe8e3;
inline constexpr char16_t TrendingUp = 0xe8e5;
inline constexpr char16_t VideogameAsset = 0xe338;
inline constexpr char16_t Visibility = 0xe8f4;
inline constexpr char16_t VisibilityOff = 0xe8f5;
inline constexpr char16_t VolumeOff = 0xe04f;
inline constexpr char16_t VolumeUp = 0xe050;
inline constexpr char16_t Warning = 0xe002;
inline constexpr char16_t Wifi = 0xe63e;

} // namespace icons
