<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>About Plenwick V3.6</source>
        <translation>关于 Plenwick</translation>
    </message>
    <message>
        <source>Plenwick V3.6</source>
        <comment>about box text</comment>
        <translation>Plenwick 1.0 版</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>確定</translation>
    </message>
</context>
<context>
    <name>CPlenwickDlg</name>
    <message>
        <source>您还没有图片！
请先添加图片文件!</source>
        <comment>create pdf</comment>
        <translation>請先添加圖片!</translation>
    </message>
    <message>
        <source>请先设置存放路径!</source>
        <translation>請先設定存放路徑!</translation>
    </message>
    <message>
        <source>操作成功!</source>
        <translation>保存成功!</translation>
    </message>
    <message>
        <source>操作失败!请重启后再试!</source>
        <translation>保存失敗!</translation>
    </message>
    <message>
        <source>Plenwick V3.6</source>
        <translation>Plenwick V3.6</translation>
    </message>
    <message>
        <source>Image type</source>
        <translation>圖片類型</translation>
    </message>
    <message>
        <source>200W</source>
        <translation>200萬</translation>
    </message>
    <message>
        <source>300W</source>
        <translation>300萬</translation>
    </message>
    <message>
        <source>500W</source>
        <translation>500萬</translation>
    </message>
    <message>
        <source>800W</source>
        <translation>800萬</translation>
    </message>
    <message>
        <source>1000W</source>
        <translation>1000萬</translation>
    </message>
    <message>
        <source>Add image</source>
        <translation>添加圖片</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>上移</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>下移</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>置頂</translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation>置底</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Clear list</source>
        <translation>清空清單</translation>
    </message>
    <message>
        <source>Reorder</source>
        <translation>重新排序</translation>
    </message>
    <message>
        <source>Image view</source>
        <translation>查看圖片</translation>
    </message>
    <message>
        <source>Location position:</source>
        <translation>存放路徑:</translation>
    </message>
    <message>
        <source>View</source>
        <translation>瀏覽</translation>
    </message>
    <message>
        <source>Create PDF</source>
        <translation>生成PDF</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>序號</translation>
    </message>
    <message>
        <source>图片文件</source>
        <translation>圖片檔案</translation>
    </message>
    <message>
        <source>系统提示</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>您还没有图片！
请先添加图片文件!</source>
        <comment>view image</comment>
        <translation>請先添加圖片!</translation>
    </message>
    <message>
        <source>资料修改</source>
        <translation>資料修改</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>關於</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>选择一个或者多个JPG文件</source>
        <translation>選擇一個或者多個JPG檔案</translation>
    </message>
    <message>
        <source>请先选择一张再操作!</source>
        <comment>delete image</comment>
        <translation>請選擇一項在删除!</translation>
    </message>
    <message>
        <source>您还没有图片！
请先添加图片文件!</source>
        <comment>move image</comment>
        <translation>您還沒有圖片！
請先添加圖片檔案!</translation>
    </message>
    <message>
        <source>请先选择一张再操作!</source>
        <comment>move image up</comment>
        <translation>請選擇一項再上移!</translation>
    </message>
    <message>
        <source>已经位于第一行!</source>
        <translation>已經位於第一行!</translation>
    </message>
    <message>
        <source>请先选择一张再操作!</source>
        <comment>move image down</comment>
        <translation>請選擇一項再下移!</translation>
    </message>
    <message>
        <source>已经位于最末行!</source>
        <translation>已經位於最末行!</translation>
    </message>
</context>
</TS>
