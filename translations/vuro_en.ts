<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Dialogs</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Mpris</name>
    <message>
        <source>VURO媒体播放器</source>
        <translation>VURO Media Player</translation>
    </message>
</context>
<context>
    <name>Skin</name>
    <message>
        <source>单击这里</source>
        <translation>Click to seek</translation>
    </message>
    <message>
        <source>打开曲目列表</source>
        <translation>Show playlist</translation>
    </message>
    <message>
        <source>最小化</source>
        <translation>Minimise</translation>
    </message>
    <message>
        <source>关闭播放器</source>
        <translation>Close player</translation>
    </message>
    <message>
        <source>循环播放</source>
        <translation>Loop the list</translation>
    </message>
    <message>
        <source>上一曲</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>停止播放</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>播放曲目</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>暂停播放</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>下一曲</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>选择曲目</source>
        <translation>Open files</translation>
    </message>
    <message>
        <source>曲目列表</source>
        <translation>Playlist</translation>
    </message>
    <message>
        <source>循环</source>
        <translation>Loop</translation>
    </message>
    <message>
        <source>关闭曲目列表</source>
        <translation>Hide playlist</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>添加曲目</source>
        <translation>Add tracks</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>删除当前曲目</source>
        <translation>Delete track</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>选择播放列表</source>
        <translation>Load playlist</translation>
    </message>
    <message>
        <source>列表</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>存储播放列表</source>
        <translation>Save playlist</translation>
    </message>
    <message>
        <source>播放列表</source>
        <translation>Playlist</translation>
    </message>
    <message>
        <source>媒体播放器</source>
        <translation>Media Player</translation>
    </message>
</context>
<context>
    <name>TVP2</name>
    <message>
        <source>当前 </source>
        <translation>Now </translation>
    </message>
    <message>
        <source>总时 </source>
        <translation>Total </translation>
    </message>
    <message>
        <source>文件关联</source>
        <translation>File Associations</translation>
    </message>
    <message>
        <source>与MP3、MPG、WMA格式文件关联</source>
        <translation>now opens MP3, MPG and WMA files</translation>
    </message>
    <message>
        <source>格式支持</source>
        <translation>Supported Formats</translation>
    </message>
    <message>
        <source>请输入对方IP地址</source>
        <translation>Enter the Other Player&apos;s IP Address</translation>
    </message>
    <message>
        <source>IP地址:</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>请输入网络媒体地址</source>
        <translation>Enter the Network Media Address</translation>
    </message>
    <message>
        <source>媒体地址:</source>
        <translation>Media address:</translation>
    </message>
    <message>
        <source>请输入列表名称</source>
        <translation>Enter the Playlist Name</translation>
    </message>
    <message>
        <source>存储列表</source>
        <translation>Save the list as</translation>
    </message>
    <message>
        <source>列表文件 &quot;%1&quot; 中有 %2 行太长（超过 %3 字节），不是文件路径，已略去</source>
        <translation>The playlist file &quot;%1&quot; has %2 lines that are too long (over %3 bytes) to be file paths; they were left out.</translation>
    </message>
    <message>
        <source>VURO多媒体播放器</source>
        <translation>VURO Multimedia Player</translation>
    </message>
    <message>
        <source>调节音量</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>功能菜单</source>
        <translation>Functions</translation>
    </message>
    <message>
        <source>弹出光驱</source>
        <translation>Open CD Drive</translation>
    </message>
    <message>
        <source>关上光驱</source>
        <translation>Close CD Drive</translation>
    </message>
    <message>
        <source>精密44100赫兹</source>
        <translation>Precise 44100 Hz</translation>
    </message>
    <message>
        <source>正常22050赫兹</source>
        <translation>Normal 22050 Hz</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>左声道</source>
        <translation>Left Channel</translation>
    </message>
    <message>
        <source>右声道</source>
        <translation>Right Channel</translation>
    </message>
    <message>
        <source>广播</source>
        <translation>Broadcast</translation>
    </message>
    <message>
        <source>接收</source>
        <translation>Receive</translation>
    </message>
    <message>
        <source>打开远程文件</source>
        <translation>Open Remote File</translation>
    </message>
    <message>
        <source>格式支持设置</source>
        <translation>Register Formats</translation>
    </message>
    <message>
        <source>设置文件关联</source>
        <translation>Set File Associations</translation>
    </message>
    <message>
        <source>列表文件 &quot;%1&quot; 超过 %2 行，只读入前 %2 行</source>
        <translation>The playlist file &quot;%1&quot; has more than %2 entries; only the first %2 were read.</translation>
    </message>
</context>
<context>
    <name>Texts</name>
    <message>
        <source>VURO媒体播放器--新生版</source>
        <translation>VURO Media Player -- New Life Edition</translation>
    </message>
    <message>
        <source>VURO媒体播放器--复活 v0.26版</source>
        <translation>VURO Media Player -- Revived, v0.26</translation>
    </message>
    <message>
        <source>VURO媒体播放器Ⅱv0.26</source>
        <translation>VURO Media Player Ⅱ v0.26</translation>
    </message>
    <message>
        <source>选择媒体文件...</source>
        <translation>Choose Media Files...</translation>
    </message>
    <message>
        <source>所有文件|*.*</source>
        <translation>All files|*.*</translation>
    </message>
    <message>
        <source>视频文件(*.mpg;*.mpeg;*.dat;*.avi;*.mp3)|*.mpg;*.mpeg;*.dat;*.avi;*.mp3|所有文件|*.*</source>
        <translation>Video files (*.mpg;*.mpeg;*.dat;*.avi;*.mp3)|*.mpg;*.mpeg;*.dat;*.avi;*.mp3|All files|*.*</translation>
    </message>
    <message>
        <source>VURO媒体播放列表文件|*.VPL</source>
        <translation>VURO playlist files|*.VPL</translation>
    </message>
    <message>
        <source>有错误，媒体格式不对或路径不对</source>
        <translation>Error: the media format or the path is wrong</translation>
    </message>
    <message>
        <source>远程没有设置网络播放!</source>
        <translation>The other player is not broadcasting!</translation>
    </message>
    <message>
        <source>停止循环</source>
        <translation>Stop looping</translation>
    </message>
    <message>
        <source>VURO多媒体播放器 重生版
按住面板拖动窗口，右键打开功能菜单
按键: 空格 播放/暂停  Z 上一曲  X 播放  C 暂停  V 停止  B 下一曲
      ← → 后退/前进5秒  L 循环播放  以及键盘上的媒体键</source>
        <translation>VURO Multimedia Player, Reborn Edition
Drag the panel to move the window; right-click for the menu
Keys: Space play/pause  Z previous  X play  C pause  V stop  B next
      ← → back/forward 5 s  L loop  and the keyboard&apos;s media keys</translation>
    </message>
    <message>
        <source>无法广播：找不到 &quot;%1&quot;。</source>
        <translation>Cannot broadcast: &quot;%1&quot; is not there.</translation>
    </message>
    <message>
        <source>无法广播：局域网上的其他电脑读不到 &quot;%1&quot;。<byte value="xd"/>请给其他用户加上权限（例如 chmod %2 &quot;%1&quot;）后再广播。</source>
        <translation>Cannot broadcast: the other computers on the LAN cannot read &quot;%1&quot;.<byte value="xd"/>Let other users read it (for example chmod %2 &quot;%1&quot;), then broadcast again.</translation>
    </message>
    <message>
        <source>无法共享文件夹 &quot;%1&quot;（错误 %2）。<byte value="xd"/>请确认已安装 Samba，且当前用户可以建立共享（sambashare 组）。</source>
        <translation>Cannot share the folder &quot;%1&quot; (error %2).<byte value="xd"/>Check that Samba is installed and that you may create shares (the group sambashare).</translation>
    </message>
</context>
</TS>
