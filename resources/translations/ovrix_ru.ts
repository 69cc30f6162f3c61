<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>ChoosePlatformDialog</name>
    <message>
        <source>Select Platform</source>
        <translation>Выбор платформы</translation>
    </message>
    <message>
        <source>Set as default</source>
        <translation>Использовать по умолчанию</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Disk A</source>
        <translation>Диск A</translation>
    </message>
    <message>
        <source>Select disk A image...</source>
        <translation>Выбрать образ диска A...</translation>
    </message>
    <message>
        <source>Load disk A image (Alt-A)</source>
        <translation>Загрузить образ диска A (Alt-A)</translation>
    </message>
    <message>
        <source>Disk B</source>
        <translation>Диск B</translation>
    </message>
    <message>
        <source>Select disk B image...</source>
        <translation>Выбрать образ диска B...</translation>
    </message>
    <message>
        <source>Load disk B image (Alt-B)</source>
        <translation>Загрузить образ диска B (Alt-B)</translation>
    </message>
    <message>
        <source>Disk C</source>
        <translation>Диск C</translation>
    </message>
    <message>
        <source>Select disk C image...</source>
        <translation>Выбрать образ диска C...</translation>
    </message>
    <message>
        <source>Load disk C image (Shift-Alt-C)</source>
        <translation>Загрузить образ диска C (Shift-Alt-C)</translation>
    </message>
    <message>
        <source>Disk D</source>
        <translation>Диск D</translation>
    </message>
    <message>
        <source>Select disk D image...</source>
        <translation>Выбрать образ диска D...</translation>
    </message>
    <message>
        <source>Load disk D image (Shift-Alt-D)</source>
        <translation>Загрузить образ диска D (Shift-Alt-D)</translation>
    </message>
    <message>
        <source>HDD/CF</source>
        <translation>HDD/CF</translation>
    </message>
    <message>
        <source>Select HDD/CF image...</source>
        <translation>Выбрать образ HDD/CF...</translation>
    </message>
    <message>
        <source>Load HDD/CF image (Shift-Alt-H)</source>
        <translation>Загрузить образ HDD/CF (Shift-Alt-H)</translation>
    </message>
    <message>
        <source>Unmount</source>
        <translation>Извлечь</translation>
    </message>
    <message>
        <source>Read only</source>
        <translation>Только чтение</translation>
    </message>
    <message>
        <source>Auto mount on startup</source>
        <translation>Подключать при запуске</translation>
    </message>
    <message>
        <source>RAM Disk 2 (EDD2)</source>
        <translation>RAM-диск 2 (EDD2)</translation>
    </message>
    <message>
        <source>RAM Disk (EDD)</source>
        <translation>RAM-диск (EDD)</translation>
    </message>
    <message>
        <source>Load and assign RAM Disk 2 image...</source>
        <translation>Загрузить и назначить образ RAM-диска 2...</translation>
    </message>
    <message>
        <source>Load and assign RAM Disk image...</source>
        <translation>Загрузить и назначить образ RAM-диска...</translation>
    </message>
    <message>
        <source>Save as...</source>
        <translation>Сохранить как...</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Auto load on startup</source>
        <translation>Загружать при запуске</translation>
    </message>
    <message>
        <source>Auto save on exit</source>
        <translation>Сохранять при выходе</translation>
    </message>
    <message>
        <source>Unassign</source>
        <translation>Отключить</translation>
    </message>
    <message>
        <source>Load and assign RAM Disk 2 image (Shift-Alt-E)</source>
        <translation>Загрузить и назначить образ RAM-диска 2 (Shift-Alt-E)</translation>
    </message>
    <message>
        <source>Load and assign RAM Disk image (Alt-E)</source>
        <translation>Загрузить и назначить образ RAM-диска (Alt-E)</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Platform</source>
        <translation>Платформа</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Вид</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>Load &amp;&amp; Run</source>
        <translation>Загрузить и запустить</translation>
    </message>
    <message>
        <source>Open file...</source>
        <translation>Открыть файл...</translation>
    </message>
    <message>
        <source>Load file and run (Alt-F3)</source>
        <translation>Загрузить файл и запустить (Alt-F3)</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Загрузить</translation>
    </message>
    <message>
        <source>Load file (Alt-L)</source>
        <translation>Загрузить файл (Alt-L)</translation>
    </message>
    <message>
        <source>Load WAV...</source>
        <translation>Загрузить WAV...</translation>
    </message>
    <message>
        <source>Load and play (or stop playing) WAV file (Alt-W)</source>
        <translation>Загрузить и воспроизвести (или остановить) WAV-файл (Alt-W)</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Exit (Alt-X)</source>
        <translation>Выход (Alt-X)</translation>
    </message>
    <message>
        <source>Select platform (Alt-F9)</source>
        <translation>Выбрать платформу (Alt-F9)</translation>
    </message>
    <message>
        <source>Platform configuration...</source>
        <translation>Конфигурация платформы...</translation>
    </message>
    <message>
        <source>Configure current platform (Alt-F8)</source>
        <translation>Настроить текущую платформу (Alt-F8)</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Сброс</translation>
    </message>
    <message>
        <source>Reset (Alt-F11)</source>
        <translation>Сброс (Alt-F11)</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Пауза</translation>
    </message>
    <message>
        <source>Pause (Pause, Alt-P)</source>
        <translation>Пауза (Pause, Alt-P)</translation>
    </message>
    <message>
        <source>Speed up</source>
        <translation>Быстрее</translation>
    </message>
    <message>
        <source>Speed up (Alt-PgUp)</source>
        <translation>Быстрее (Alt-PgUp)</translation>
    </message>
    <message>
        <source>Speed down</source>
        <translation>Медленнее</translation>
    </message>
    <message>
        <source>Speed down (Alt-PgDn)</source>
        <translation>Медленнее (Alt-PgDn)</translation>
    </message>
    <message>
        <source>Speed up (fine)</source>
        <translation>Чуть быстрее</translation>
    </message>
    <message>
        <source>Fine speed up (Alt-Up)</source>
        <translation>Чуть быстрее (Alt-Up)</translation>
    </message>
    <message>
        <source>Speed down (fine)</source>
        <translation>Чуть медленнее</translation>
    </message>
    <message>
        <source>Fine speed down (Alt-Down)</source>
        <translation>Чуть медленнее (Alt-Down)</translation>
    </message>
    <message>
        <source>Normal speed</source>
        <translation>Обычная скорость</translation>
    </message>
    <message>
        <source>Normal speed (Alt-Home)</source>
        <translation>Обычная скорость (Alt-Home)</translation>
    </message>
    <message>
        <source>Debug...</source>
        <translation>Отладчик...</translation>
    </message>
    <message>
        <source>Debug (Alt-D)</source>
        <translation>Отладчик (Alt-D)</translation>
    </message>
    <message>
        <source>Fast forward (End)</source>
        <translation>Ускорение (End)</translation>
    </message>
    <message>
        <source>Full Throttle (Alt-End)</source>
        <translation>Максимальная скорость (Alt-End)</translation>
    </message>
    <message>
        <source>Emulator settings...</source>
        <translation>Настройки эмулятора...</translation>
    </message>
    <message>
        <source>Emulator settings (Alt-F12)</source>
        <translation>Настройки эмулятора (Alt-F12)</translation>
    </message>
    <message>
        <source>Keyboard layout</source>
        <translation>Раскладка клавиатуры</translation>
    </message>
    <message>
        <source>Jcuken</source>
        <translation>ЙЦУКЕН</translation>
    </message>
    <message>
        <source>Jcuken (Alt-J)</source>
        <translation>ЙЦУКЕН (Alt-J)</translation>
    </message>
    <message>
        <source>Smart</source>
        <translation>Умная</translation>
    </message>
    <message>
        <source>Smart (Alt-K)</source>
        <translation>Умная (Alt-K)</translation>
    </message>
    <message>
        <source>Printer capture</source>
        <translation>Перехват печати</translation>
    </message>
    <message>
        <source>Capture printer output (Shift-Alt-P)</source>
        <translation>Перехват вывода на принтер (Shift-Alt-P)</translation>
    </message>
    <message>
        <source>Tape hook</source>
        <translation>Перехват магнитофона</translation>
    </message>
    <message>
        <source>Tape hook (Alt-T)</source>
        <translation>Перехват магнитофона (Alt-T)</translation>
    </message>
    <message>
        <source>Mute tape output</source>
        <translation>Без звука магнитофона</translation>
    </message>
    <message>
        <source>Color mode</source>
        <translation>Цветовой режим</translation>
    </message>
    <message>
        <source>Color mode (Alt-C)</source>
        <translation>Цветовой режим (Alt-C)</translation>
    </message>
    <message>
        <source>Black &amp;&amp; white original</source>
        <translation>Чёрно-белый оригинальный</translation>
    </message>
    <message>
        <source>Black &amp;&amp; white</source>
        <translation>Чёрно-белый</translation>
    </message>
    <message>
        <source>Grayscale</source>
        <translation>Оттенки серого</translation>
    </message>
    <message>
        <source>Visible area</source>
        <translation>Видимая область</translation>
    </message>
    <message>
        <source>Show only visible area (Alt-V)</source>
        <translation>Только видимая область (Alt-V)</translation>
    </message>
    <message>
        <source>Aspect</source>
        <translation>Пропорции</translation>
    </message>
    <message>
        <source>Original aspect ratio (Alt-R)</source>
        <translation>Исходные пропорции (Alt-R)</translation>
    </message>
    <message>
        <source>Wide screen (16:9)</source>
        <translation>Широкий экран (16:9)</translation>
    </message>
    <message>
        <source>Wide screen (16:9) (Alt-N)</source>
        <translation>Широкий экран (16:9) (Alt-N)</translation>
    </message>
    <message>
        <source>Smoothing / postprocessing</source>
        <translation>Сглаживание / обработка</translation>
    </message>
    <message>
        <source>Smoothing mode (Alt-S)</source>
        <translation>Режим сглаживания (Alt-S)</translation>
    </message>
    <message>
        <source>Nearest</source>
        <translation>Без сглаживания</translation>
    </message>
    <message>
        <source>Sharp (pixel edges)</source>
        <translation>Чёткое (края пикселей)</translation>
    </message>
    <message>
        <source>Bilinear</source>
        <translation>Билинейное</translation>
    </message>
    <message>
        <source>Custom shader</source>
        <translation>Свой шейдер</translation>
    </message>
    <message>
        <source>Desaturate</source>
        <translation>Обесцветить</translation>
    </message>
    <message>
        <source>Custom shaders</source>
        <translation>Свои шейдеры</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Шрифт</translation>
    </message>
    <message>
        <source>Advanced font (Alt-F)</source>
        <translation>Расширенный шрифт (Alt-F)</translation>
    </message>
    <message>
        <source>Fast Reset</source>
        <translation>Быстрый сброс</translation>
    </message>
    <message>
        <source>Fast Reset (Alt-U)</source>
        <translation>Быстрый сброс (Alt-U)</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Без звука</translation>
    </message>
    <message>
        <source>Mute (Alt-M)</source>
        <translation>Без звука (Alt-M)</translation>
    </message>
    <message>
        <source>Window size</source>
        <translation>Размер окна</translation>
    </message>
    <message>
        <source>Fixed: 1x</source>
        <translation>Фиксированный: 1x</translation>
    </message>
    <message>
        <source>Fixed: 2x</source>
        <translation>Фиксированный: 2x</translation>
    </message>
    <message>
        <source>Fixed: 3x</source>
        <translation>Фиксированный: 3x</translation>
    </message>
    <message>
        <source>Fixed: 4x</source>
        <translation>Фиксированный: 4x</translation>
    </message>
    <message>
        <source>Fixed: 5x</source>
        <translation>Фиксированный: 5x</translation>
    </message>
    <message>
        <source>Fixed: 1.5x</source>
        <translation>Фиксированный: 1,5x</translation>
    </message>
    <message>
        <source>Fixed: 2.5x</source>
        <translation>Фиксированный: 2,5x</translation>
    </message>
    <message>
        <source>Resizable</source>
        <translation>Изменяемый размер</translation>
    </message>
    <message>
        <source>Auto save settings</source>
        <translation>Сохранять настройки автоматически</translation>
    </message>
    <message>
        <source>Reset settings</source>
        <translation>Сбросить настройки</translation>
    </message>
    <message>
        <source>Current platform and common settings...</source>
        <translation>Текущая платформа и общие настройки...</translation>
    </message>
    <message>
        <source>All settings...</source>
        <translation>Все настройки...</translation>
    </message>
    <message>
        <source>Take screenshot...</source>
        <translation>Снимок экрана...</translation>
    </message>
    <message>
        <source>Take screenshot (Alt-H)</source>
        <translation>Снимок экрана (Alt-H)</translation>
    </message>
    <message>
        <source>Copy screenshot</source>
        <translation>Копировать снимок экрана</translation>
    </message>
    <message>
        <source>Copy screenshot to clipboard (Alt-Ins)</source>
        <translation>Копировать снимок экрана в буфер обмена (Alt-Ins)</translation>
    </message>
    <message>
        <source>Copy text screen</source>
        <translation>Копировать текст экрана</translation>
    </message>
    <message>
        <source>Paste text</source>
        <translation>Вставить текст</translation>
    </message>
    <message>
        <source>Fullscreen mode</source>
        <translation>Полноэкранный режим</translation>
    </message>
    <message>
        <source>Full-windowed mode</source>
        <translation>Полноэкранное окно</translation>
    </message>
    <message>
        <source>Platform help...</source>
        <translation>Справка по платформе...</translation>
    </message>
    <message>
        <source>Show help on current platform</source>
        <translation>Справка по текущей платформе</translation>
    </message>
    <message>
        <source>About...</source>
        <translation>О программе...</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Окно</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>По размеру окна</translation>
    </message>
    <message>
        <source>Hide menu and buttons</source>
        <translation>Скрыть меню и кнопки</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Выкл.</translation>
    </message>
    <message>
        <source>Ovrix: an emulator of 8-bit home computers</source>
        <translation>Ovrix: эмулятор 8-разрядных домашних компьютеров</translation>
    </message>
</context>
<context>
    <name>PlatformConfigDialog</name>
    <message>
        <source>Platform Configuration</source>
        <translation>Конфигурация платформы</translation>
    </message>
    <message>
        <source>Reset to defaults</source>
        <translation>Вернуть по умолчанию</translation>
    </message>
    <message>
        <source>Ok / Reset</source>
        <translation>ОК / Сброс</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
</TS>
